/*
 * Encodes audio with a JUCE WAV writer into the checked stream that replaceWith provides.
 * replaceWithWavStream builds the writer inside the content callback and records in two flags how
 * far the work got, from which it picks its result. replaceWithWav is the case where the audio
 * already sits in a buffer: its callback writes the whole buffer in one call.
 */
#include "common/atomic-wav-file.h"

#include "common/atomic-file.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace atomicfile
{
namespace
{
// An audio writer owns and deletes the stream it is given, and completes the header in its
// destructor. Handing it this forwarder keeps the checked stream with the whole write, which
// sees every byte, the header's included.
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
} // namespace

WavStreamResult replaceWithWavStream(const juce::File& target, double rate, int channels, int bitsPerSample,
                                     const WavAudioWriter& writeAudio, Writeback writeback)
{
    // Tested before the cast to unsigned below, which would turn -1 into a huge channel count.
    if (channels < 1)
        return WavStreamResult::NotCreated;

    bool created = false;
    bool audioWritten = false;
    const bool replaced = replaceWith(target, [&](juce::OutputStream& stream) {
        auto forwarder = std::make_unique<ForwardingOutputStream>(stream);
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            forwarder.get(), rate, static_cast<unsigned int>(channels), bitsPerSample, {}, 0));
        // With no writer made, the unique_ptr still owns the forwarder and deletes it on return.
        if (writer == nullptr)
            return false;
        forwarder.release(); // the writer owns the forwarder now
        created = true;
        audioWritten = writeAudio(*writer);
        // The writer is destroyed as this callback returns, so its header is rewritten before
        // replaceWith flushes the stream and compares sizes.
        return audioWritten;
    }, writeback);
    if (replaced)
        return WavStreamResult::Written;
    if (!created)
        return WavStreamResult::NotCreated;
    // With the audio complete, what failed is the header, the sync or the rename.
    return audioWritten ? WavStreamResult::NotFinished : WavStreamResult::AudioAbandoned;
}

bool replaceWithWav(const juce::File& target, const juce::AudioBuffer<float>& audio, int channels, double rate,
                    int bitsPerSample)
{
    if (channels < 1 || audio.getNumChannels() < channels)
        return false;

    return replaceWithWavStream(target, rate, channels, bitsPerSample, [&](juce::AudioFormatWriter& writer) {
               return writer.writeFromFloatArrays(audio.getArrayOfReadPointers(), channels, audio.getNumSamples());
           })
           == WavStreamResult::Written;
}
} // namespace atomicfile
