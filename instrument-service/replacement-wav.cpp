#include "instrument-service/replacement-wav.h"

namespace
{
constexpr int kBitsPerSample = 24;
constexpr int kChannels = 2;
constexpr size_t kStreamBufferBytes = 32768;
} // namespace

bool writeReplacementWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    if (audio.getNumChannels() != kChannels)
        return false;

    juce::TemporaryFile temporary(file);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile(), kStreamBufferBytes);
        if (!stream->openedOk())
            return false;

        auto* rawStream = stream.get();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(rawStream, rate, kChannels, kBitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now

        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()) || !writer->flush()
            || rawStream->getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
