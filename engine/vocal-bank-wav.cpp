#include "engine/vocal-bank-wav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace
{
constexpr int takeBitDepth = 24;
constexpr size_t takeFileBufferBytes = 32768;

// The WAV writer owns and deletes the stream it is given and finishes the header in its
// destructor, where a write error goes unreported. Handing it this forwarder keeps the
// file stream ours, so its status can be checked after the header is written.
class ForwardingOutputStream final : public juce::OutputStream
{
public:
    explicit ForwardingOutputStream(juce::OutputStream& destinationToUse) : destination(destinationToUse) {}

    void flush() override { destination.flush(); }
    bool setPosition(juce::int64 newPosition) override { return destination.setPosition(newPosition); }
    juce::int64 getPosition() override { return destination.getPosition(); }
    bool write(const void* data, size_t numBytes) override { return destination.write(data, numBytes); }

private:
    juce::OutputStream& destination;
};

bool writeWavTo(juce::FileOutputStream& stream, const juce::AudioBuffer<float>& take, double sampleRate)
{
    auto forwarder = std::make_unique<ForwardingOutputStream>(stream);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(forwarder.get(), sampleRate, 1, takeBitDepth, {}, 0));

    if (writer == nullptr)
        return false;

    forwarder.release();
    const bool samplesWritten = writer->writeFromAudioSampleBuffer(take, 0, take.getNumSamples());
    writer.reset();
    stream.flush();
    return samplesWritten && stream.getStatus().wasOk();
}
} // namespace

bool writeTakeWavFile(const juce::AudioBuffer<float>& take, double sampleRate, const juce::File& target)
{
    if (take.getNumChannels() < 1 || take.getNumSamples() < 1 || sampleRate <= 0.0 || target.isDirectory())
        return false;

    const juce::TemporaryFile temporary(target);

    {
        juce::FileOutputStream stream(temporary.getFile(), takeFileBufferBytes);

        if (stream.failedToOpen() || ! writeWavTo(stream, take, sampleRate))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool readTakeWavFile(const juce::File& file, juce::AudioBuffer<float>& take, double& sampleRate)
{
    if (! file.existsAsFile())
        return false;

    auto input = file.createInputStream();

    if (input == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader(juce::WavAudioFormat().createReaderFor(input.release(), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> decoded(1, length);

    if (! reader->read(&decoded, 0, length, 0, true, false))
        return false;

    for (float& sample : std::span<float>(decoded.getWritePointer(0), static_cast<size_t>(length)))
        if (! std::isfinite(sample))
            sample = 0.0f;

    take = std::move(decoded);
    sampleRate = reader->sampleRate;
    return true;
}
