/*
 * Resamples recorded vocal takes into the blocks of an export and works out how far they reach.
 * Each read position is computed afresh from the absolute sample number, so consecutive blocks
 * join without drift. The end time divides by each take's rate, so it counts on takes that
 * vocalPlacementProblem accepts.
 */
#include "project/vocal-take-mix.h"

#include <algorithm>
#include <cmath>

void mixVocalTakes(juce::AudioBuffer<float>& block, juce::int64 blockStart, const std::vector<VocalTakeCopy>& takes,
                   FxProcessor* rack, double sampleRate)
{
    const int n = block.getNumSamples();
    juce::AudioBuffer<float> scratch(2, n);
    for (const auto& take : takes)
    {
        scratch.clear();
        const int length = take.audio.getNumSamples();
        if (take.audio.getNumChannels() > 0)
        {
            const float* source = take.audio.getReadPointer(0);
            for (int i = 0; i < n; ++i)
            {
                // Sample 48000 of a 48 kHz export is second 1, so a 44.1 kHz take that starts at
                // 0.5 s is read at position 22050.
                const double position = ((double) (blockStart + i) / sampleRate - take.startSeconds) * take.sampleRate;
                // The take's last sample serves only as index + 1, which keeps the interpolation
                // inside the buffer; the negated test also skips a NaN position.
                if (!(position >= 0.0 && position < length - 1))
                    continue;
                const int index = (int) position;
                const float fraction = (float) (position - index);
                const float value = source[index] + (source[index + 1] - source[index]) * fraction;
                scratch.setSample(0, i, value);
                scratch.setSample(1, i, value);
            }
        }
        if (rack != nullptr)
            rack->process(kRackFirstVocalTrack + take.slot, -1, scratch);
        // A scratch still marked as cleared holds nothing to add.
        if (!scratch.hasBeenCleared())
            for (int channel = 0; channel < std::min(2, block.getNumChannels()); ++channel)
                block.addFrom(channel, 0, scratch, channel, 0, n);
    }
}

juce::String vocalPlacementProblem(const std::vector<VocalTakeCopy>& takes)
{
    // The comparisons are negated so that NaN fails them too.
    for (const auto& take : takes)
        if (take.audio.getNumChannels() < 1 || !(take.sampleRate > 0.0) || !std::isfinite(take.sampleRate)
            || !(take.startSeconds >= 0.0) || !std::isfinite(take.startSeconds))
            return "Invalid vocal placement.";
    return {};
}

double vocalTakesEndSeconds(const std::vector<VocalTakeCopy>& takes)
{
    double end = 0.0;
    for (const auto& take : takes)
        end = std::max(end, take.startSeconds + take.audio.getNumSamples() / take.sampleRate);
    return end;
}
