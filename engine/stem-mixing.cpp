#include "engine/stem-mixing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// tanh(y) = y P(y²) / Q(y²) on |y| <= kTanhLimit, a rational fitted to tanh for the least
// largest relative error (1.5e-9, a fortieth of a float's step). Evaluated in double, the
// float result is within 0.53 of a float step of the true value everywhere. Beyond the limit
// tanh rounds to ±1 in float. Branch-free, so the compiler runs it on several samples at once.
constexpr double kTanhLimit = 9.1;
constexpr double kTanhP1 = 1.36777788853693723e-01;
constexpr double kTanhP2 = 3.86562197441927736e-03;
constexpr double kTanhP3 = 2.79511407356343472e-05;
constexpr double kTanhP4 = 3.04428688366524437e-08;
constexpr double kTanhP5 = -1.20921773915115955e-11;
constexpr double kTanhQ1 = 4.70111112894540425e-01;
constexpr double kTanhQ2 = 2.72360108488305103e-02;
constexpr double kTanhQ3 = 3.93379883356000334e-04;
constexpr double kTanhQ4 = 1.28334127899058847e-06;

// Pairs of samples in GCC's portable vector types, which the compiler keeps in one register.
typedef float TwoFloats __attribute__((vector_size(8)));
typedef double TwoDoubles __attribute__((vector_size(16)));

inline TwoDoubles clampedTo(TwoDoubles value, double limit)
{
    const TwoDoubles high = TwoDoubles {} + limit;
    value = value > high ? high : value;
    return value < -high ? -high : value;
}

inline TwoFloats twiceTanhOfHalf(TwoFloats values)
{
    const TwoDoubles y = clampedTo(0.5 * __builtin_convertvector(values, TwoDoubles), kTanhLimit);
    const TwoDoubles s = y * y;
    const TwoDoubles p = 1.0 + s * (kTanhP1 + s * (kTanhP2 + s * (kTanhP3 + s * (kTanhP4 + s * kTanhP5))));
    const TwoDoubles q = 1.0 + s * (kTanhQ1 + s * (kTanhQ2 + s * (kTanhQ3 + s * kTanhQ4)));
    return __builtin_convertvector(2.0 * clampedTo(y * p / q, 1.0), TwoFloats);
}
} // namespace

void softClip(juce::AudioBuffer<float>& out, int numSamples)
{
    constexpr int kLanes = 2;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* samples = out.getWritePointer(c);
        int i = 0;
        for (; i + kLanes <= numSamples; i += kLanes)
        {
            TwoFloats values;
            std::memcpy(&values, samples + i, sizeof(values));
            values = twiceTanhOfHalf(values);
            std::memcpy(samples + i, &values, sizeof(values));
        }
        if (i < numSamples)
            samples[i] = twiceTanhOfHalf(TwoFloats { samples[i], 0.0f })[0];
    }
}

float peakLevel(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, numSamples));
    return peak;
}
