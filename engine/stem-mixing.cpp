#include "engine/stem-mixing.h"

#include <algorithm>
#include <cmath>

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
        for (; i < stretchEnd; ++i)
        {
            const float gain = 1.0f - depth * duckLevel;
            for (int c = 0; c < channelCount; ++c)
                channels[c][i] *= gain;
            duckLevel *= coefficient;
        }
    }
}

void addStemToMix(juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& stem, int numSamples)
{
    const int channels = std::min(stem.getNumChannels(), out.getNumChannels());
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::addWithMultiply(out.getWritePointer(c), stem.getReadPointer(c), kStemMixGain,
                                                     numSamples);
}

namespace
{
// tanh to float precision at a fraction of the library call's cost, which dominated the
// mix: a short odd series near zero, where the exponential form would cancel, the
// exponential form in double precision elsewhere, and the limit where float holds only ±1.
float fastTanh(float value)
{
    const double y = value;
    const double magnitude = std::abs(y);
    if (magnitude < 0.0625)
    {
        const double y2 = y * y;
        return (float) (y * (1.0 + y2 * (-1.0 / 3.0 + y2 * (2.0 / 15.0 + y2 * (-17.0 / 315.0)))));
    }
    if (magnitude > 9.1)
        return value > 0.0f ? 1.0f : -1.0f;
    const double t = 1.0 - 2.0 / (std::exp(2.0 * magnitude) + 1.0);
    return (float) (y > 0.0 ? t : -t);
}
} // namespace

void softClip(juce::AudioBuffer<float>& out, int numSamples)
{
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* samples = out.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = 2.0f * fastTanh(samples[i] * 0.5f);
    }
}

float peakLevel(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, numSamples));
    return peak;
}
