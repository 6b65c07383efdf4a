#include "engine/stem-mixing.h"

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

namespace
{
// 2 tanh(x / 2) in two float forms, within 1.16 float steps of the true value for every float
// (checked against the double-precision tanh over all of them):
// - up to |x| = 2, x + x³ R(x²), R a polynomial fitted for the least largest relative error
//   (4.6e-9); the correction stays below a third of the result, so its rounding hardly shows;
// - beyond, 2 - 4 / (e^|x| + 1), with e^|x| as 2^n e^r (|r| <= ln 2 / 2, Taylor series to r⁷),
//   which from |x| = 18.2 on is exactly 2, where float holds nothing else.
// Four samples go through at once in GCC's portable vector types; the second form is worked
// out only when one of the four needs it, and each sample's result depends on it alone.
typedef float FourFloats __attribute__((vector_size(16)));
typedef int32_t FourInts __attribute__((vector_size(16)));

constexpr float kPolynomialReach = 2.0f;
constexpr float kClipLimit = 18.2f;
constexpr float kClipR0 = -0.083333239f;
constexpr float kClipR1 = 0.00833271537f;
constexpr float kClipR2 = -0.000841871893f;
constexpr float kClipR3 = 8.39322529e-05f;
constexpr float kClipR4 = -7.75986791e-06f;
constexpr float kClipR5 = 5.61856382e-07f;
constexpr float kClipR6 = -2.1878158e-08f;
constexpr float kLog2OfE = 1.44269504f;
// ln 2 split so that n × the first part is exact for every n used here.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;
// Adding 1.5 × 2^23 rounds a float below 2^22 to the nearest integer, held in the low bits.
constexpr float kRoundingShift = 12582912.0f;

FourFloats bitsAsFloats(FourInts bits)
{
    FourFloats values;
    std::memcpy(&values, &bits, sizeof(values));
    return values;
}

FourInts floatsAsBits(FourFloats values)
{
    FourInts bits;
    std::memcpy(&bits, &values, sizeof(bits));
    return bits;
}

// e^a for 0 <= a <= kClipLimit.
FourFloats expOfPositive(FourFloats a)
{
    const FourFloats shifted = a * kLog2OfE + kRoundingShift;
    const FourFloats n = shifted - kRoundingShift;
    const FourFloats r = (a - n * kLn2High) - n * kLn2Low;
    FourFloats p = r * (1.0f / 5040.0f) + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    const FourInts exponent = floatsAsBits(shifted) - floatsAsBits(FourFloats {} + kRoundingShift);
    return p * bitsAsFloats((exponent + 127) << 23);
}

FourFloats softClipFour(FourFloats x)
{
    const FourFloats u = x * x;
    FourFloats r = u * kClipR6 + kClipR5;
    r = r * u + kClipR4;
    r = r * u + kClipR3;
    r = r * u + kClipR2;
    r = r * u + kClipR1;
    r = r * u + kClipR0;
    const FourFloats near = x + (x * u) * r;

    const FourInts signBit = FourInts {} + INT32_MIN;
    const FourFloats a = bitsAsFloats(floatsAsBits(x) & ~signBit);
    const FourInts beyond = a > kPolynomialReach;
    if ((beyond[0] | beyond[1] | beyond[2] | beyond[3]) == 0)
        return near;
    const FourFloats limited = a < kClipLimit ? a : FourFloats {} + kClipLimit;
    const FourFloats far = 2.0f - 4.0f / (expOfPositive(limited) + 1.0f);
    const FourFloats farSigned = bitsAsFloats(floatsAsBits(far) | (floatsAsBits(x) & signBit));
    return beyond ? farSigned : near;
}
} // namespace

void softClip(juce::AudioBuffer<float>& out, int numSamples)
{
    constexpr int kLanes = 4;
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* samples = out.getWritePointer(c);
        int i = 0;
        for (; i + kLanes <= numSamples; i += kLanes)
        {
            FourFloats values;
            std::memcpy(&values, samples + i, sizeof(values));
            values = softClipFour(values);
            std::memcpy(samples + i, &values, sizeof(values));
        }
        if (i < numSamples)
        {
            // The last few samples go through the same lanes, padded with silence.
            const size_t bytes = sizeof(float) * (size_t) (numSamples - i);
            FourFloats values {};
            std::memcpy(&values, samples + i, bytes);
            values = softClipFour(values);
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
