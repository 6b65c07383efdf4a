/*
 * Drives a voice over a melody in fixed blocks and collects the result as stereo. MelodyCursor
 * fills each block's events, the voice renders them, and collectBlock shifts the audio back by the
 * latency. The loop runs past the asked length by that latency so that the end is not cut off. A
 * value that is not finite stops the render at once; silence is judged at the end.
 */
#include "instrument-service/part-render.h"

#include "instrument-service/melody-midi.h"
#include "instrument-service/render-job.h"

#include <cmath>

namespace
{
int clampedLatency(const PartVoice& voice, double rate)
{
    const int wholeSamplesPerSecond = static_cast<int>(rate);
    // Bounds what the voice reports: at 48000 Hz the latency stays between 0 and 480000 samples,
    // which also bounds the extra rendering.
    return juce::jlimit(0, wholeSamplesPerSecond * partrender::kMaxLatencySeconds, voice.latencySamples());
}

// Copies the part of the block that lands inside the render, dropping the latency at the
// start. False when the voice produced a value that is not finite.
bool collectBlock(const juce::AudioBuffer<float>& work, int outputChannels, juce::int64 blockStart, int blockLength,
                  int latency, juce::AudioBuffer<float>& out)
{
    const juce::int64 samples = out.getNumSamples();
    for (int k = 0; k < blockLength; ++k)
    {
        // With a latency of 700 the block at 0 is dropped whole, and in the block at 512 sample
        // 188 is the first to land, at 0.
        const juce::int64 destination = blockStart + k - latency;
        if (destination < 0 || destination >= samples)
            continue;
        for (int channel = 0; channel < 2; ++channel)
        {
            const int source = outputChannels == 1 ? 0 : channel;
            const float value = work.getSample(source, k);
            // Checks just the samples that are kept; those dropped as latency are skipped above.
            if (!std::isfinite(value))
                return false;
            out.setSample(channel, static_cast<int>(destination), value);
        }
    }
    return true;
}
} // namespace

float limitPeakToCeiling(juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    // A peak of 1.7825 gives a gain of 0.5 for all channels alike, which keeps their balance.
    // Quieter audio is not raised.
    if (peak > partrender::kPeakCeiling)
        buffer.applyGain(partrender::kPeakCeiling / peak);
    return peak;
}

juce::String renderPart(const juce::MidiMessageSequence& melody, double rate, int samples, PartVoice& voice,
                        juce::AudioBuffer<float>& out)
{
    out.setSize(2, samples);
    out.clear();

    const int channels = juce::jmax(2, voice.workChannelCount());
    juce::AudioBuffer<float> work(channels, partrender::kBlockSize);
    juce::MidiBuffer midi;
    MelodyCursor cursor(melody, rate);

    const int latency = clampedLatency(voice, rate);
    const juce::int64 total = static_cast<juce::int64>(samples) + latency;
    for (juce::int64 position = 0; position < total; position += partrender::kBlockSize)
    {
        // The last block may be shorter: a total of 1200 gives 512, 512 and 176.
        const int length = static_cast<int>(juce::jmin<juce::int64>(partrender::kBlockSize, total - position));
        work.clear();
        midi.clear();
        cursor.takeBlock(position, length, midi);

        // Shares work's memory without copying, so the voice sees the true length of a short last
        // block.
        juce::AudioBuffer<float> block(work.getArrayOfWritePointers(), channels, length);
        voice.renderBlock(block, midi, position);
        if (!collectBlock(block, voice.outputChannelCount(), position, length, latency, out))
        {
            // Both ways out of the loop call this, so the voice can let go of what it set up for
            // the render.
            voice.finishRender();
            return servicemessage::kInvalidAudio;
        }
    }
    voice.finishRender();

    // The returned peak is the one before scaling. A render of 0 samples has peak 0 and so counts
    // as silent.
    if (limitPeakToCeiling(out) < partrender::kSilenceThreshold)
        return servicemessage::kSilence;
    return {};
}
