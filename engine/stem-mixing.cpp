#include "engine/stem-mixing.h"

#include "common/float-lanes.h"
#include "fx/reverb-tank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Ducks samples from..to of every channel and moves the envelope on; gives to. The envelope
// over consecutive samples is a geometric series, so eight lanes step by the eighth power at
// once instead of every sample waiting on the one before; with the powers taken in double the
// levels stay at least as close to the exact decay as the sample-by-sample product.
int duckStretch(float* const* channels, int channelCount, int from, int to, float depth, float coefficient,
                float& duckLevel)
{
    constexpr int kLanes = 8;
    int i = from;
    if (to - from >= kLanes)
    {
        float level[kLanes];
        double power = 1.0;
        for (int lane = 0; lane < kLanes; ++lane)
        {
            level[lane] = duckLevel * (float) power;
            power *= coefficient;
        }
        const auto laneStep = (float) power;
        for (; i + kLanes <= to; i += kLanes)
        {
            float gain[kLanes];
            for (int lane = 0; lane < kLanes; ++lane)
                gain[lane] = 1.0f - depth * level[lane];
            for (int c = 0; c < channelCount; ++c)
                for (int lane = 0; lane < kLanes; ++lane)
                    channels[c][i + lane] *= gain[lane];
            for (int lane = 0; lane < kLanes; ++lane)
                level[lane] *= laneStep;
        }
        duckLevel = level[0];
    }
    for (; i < to; ++i)
    {
        const float gain = 1.0f - depth * duckLevel;
        for (int c = 0; c < channelCount; ++c)
            channels[c][i] *= gain;
        duckLevel *= coefficient;
    }
    return to;
}
} // namespace

void duckUnderKicks(juce::AudioBuffer<float>& eight08Stem, juce::AudioBuffer<float>& bassStem,
                    const int* kickOffsets, int kickCount, int numSamples, double sampleRate, float& duckLevel)
{
    const float coefficient = (float) std::exp(-1.0 / (sampleRate * kKickDuckReleaseSeconds));
    const float depth = 1.0f - kKickDuckFloor;
    // Far below float resolution of the gain: the stems pass unchanged, only the envelope moves.
    constexpr float kInaudibleDuck = 1.0e-8f;
    if (kickCount == 0 && duckLevel < kInaudibleDuck)
    {
        duckLevel *= std::pow(coefficient, (float) numSamples);
        return;
    }
    float* channels[4] {};
    int channelCount = 0;
    for (auto* stem : { &eight08Stem, &bassStem })
        if (!stem->hasBeenCleared())
            for (int c = 0; c < std::min(2, stem->getNumChannels()); ++c)
                channels[channelCount++] = stem->getWritePointer(c);
    if (channelCount == 0)
    {
        // Nothing to scale: only the envelope moves, restarting at the block's last kick.
        int lastKick = -1;
        for (int k = 0; k < kickCount; ++k)
            if (kickOffsets[k] < numSamples)
                lastKick = std::max(lastKick, kickOffsets[k]);
        if (lastKick >= 0)
            duckLevel = 1.0f;
        duckLevel *= std::pow(coefficient, (float) (numSamples - std::max(lastKick, 0)));
        return;
    }
    // From kick to kick: the offsets are looked at once per stretch instead of every sample.
    for (int i = 0; i < numSamples;)
    {
        int stretchEnd = numSamples;
        for (int k = 0; k < kickCount; ++k)
        {
            if (kickOffsets[k] == i)
                duckLevel = 1.0f;
            else if (kickOffsets[k] > i)
                stretchEnd = std::min(stretchEnd, kickOffsets[k]);
        }
        i = duckStretch(channels, channelCount, i, stretchEnd, depth, coefficient, duckLevel);
    }
}

void addStemToMix(juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& stem, int numSamples)
{
    const int channels = std::min(stem.getNumChannels(), out.getNumChannels());
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::addWithMultiply(out.getWritePointer(c), stem.getReadPointer(c), kStemMixGain,
                                                     numSamples);
}

void softClip(juce::AudioBuffer<float>& out, int numSamples)
{
    using floatlanes::kWidth;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* samples = out.getWritePointer(c);
        int i = 0;
        for (; i + kWidth <= numSamples; i += kWidth)
            floatlanes::store(samples + i, floatlanes::twiceTanhOfHalf(floatlanes::loadFloats(samples + i)));
        if (i < numSamples)
        {
            // The last few samples go through the same lanes, padded with silence.
            const size_t bytes = sizeof(float) * (size_t) (numSamples - i);
            floatlanes::Floats values {};
            std::memcpy(&values, samples + i, bytes);
            values = floatlanes::twiceTanhOfHalf(values);
            std::memcpy(samples + i, &values, bytes);
        }
    }
}

float peakLevel(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, numSamples));
    return peak;
}

void removeOffsets(DcBlocker* const filters[], float* const channels[], int filterCount, int count)
{
    using floatlanes::Floats;
    constexpr int kLanes = floatlanes::kWidth;
    static_assert(kLanes == 4, "four channels are turned around at once");
    int f = 0;
    for (; f + kLanes <= filterCount; f += kLanes)
    {
        Floats pole {}, lastInput {}, lastOutput {};
        float* samples[kLanes];
        for (int lane = 0; lane < kLanes; ++lane)
        {
            const DcBlocker& filter = *filters[f + lane];
            pole[lane] = filter.pole;
            lastInput[lane] = filter.lastInput;
            lastOutput[lane] = filter.lastOutput;
            samples[lane] = channels[f + lane];
        }
        const auto step = [&](Floats input) {
            const Floats output = input - lastInput + pole * lastOutput;
            lastInput = input;
            lastOutput = output;
            return output;
        };
        int i = 0;
        for (; i + kLanes <= count; i += kLanes)
        {
            // Row r holds four samples of channel r; turned around, row t holds sample t of
            // every channel, which is what the filters take together.
            Floats rows[kLanes];
            for (int lane = 0; lane < kLanes; ++lane)
                rows[lane] = floatlanes::loadFloats(samples[lane] + i);
            reverbtank::transpose(rows[0], rows[1], rows[2], rows[3]);
            for (auto& row : rows)
                row = step(row);
            reverbtank::transpose(rows[0], rows[1], rows[2], rows[3]);
            for (int lane = 0; lane < kLanes; ++lane)
                floatlanes::store(samples[lane] + i, rows[lane]);
        }
        for (; i < count; ++i)
        {
            const Floats output = step(Floats { samples[0][i], samples[1][i], samples[2][i], samples[3][i] });
            for (int lane = 0; lane < kLanes; ++lane)
                samples[lane][i] = output[lane];
        }
        for (int lane = 0; lane < kLanes; ++lane)
        {
            DcBlocker& filter = *filters[f + lane];
            filter.lastInput = lastInput[lane];
            filter.lastOutput = lastOutput[lane];
        }
    }
    for (; f < filterCount; ++f)
        filters[f]->process(channels[f], count);
}
