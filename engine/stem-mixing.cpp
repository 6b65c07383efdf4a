#include "engine/stem-mixing.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// 2 tanh(x / 2) = x P(x²) / Q(x²) for |x| <= kClipLimit: a rational fitted to tanh for the least
// largest relative error (1.5e-9, a fortieth of a float's step). Evaluated in double, every
// float result lies within 0.53 of a float step of the true value, and from the limit on it is
// exactly ±2, where float holds nothing else. No branch: the samples go through in pairs.
constexpr double kClipLimit = 18.2;
constexpr double kClipP1 = 0.03419444721342343;
constexpr double kClipP2 = 0.00024160137340120485;
constexpr double kClipP3 = 4.3673657399428665e-07;
constexpr double kClipP4 = 1.1891745639317362e-10;
constexpr double kClipP5 = -1.1808766983898043e-14;
constexpr double kClipQ1 = 0.11752777822363511;
constexpr double kClipQ2 = 0.001702250678051907;
constexpr double kClipQ3 = 6.146560677437505e-06;
constexpr double kClipQ4 = 5.013051871056986e-09;

template <typename Value>
Value clipRational(Value x)
{
    const Value u = x * x;
    const Value p = 1.0 + u * (kClipP1 + u * (kClipP2 + u * (kClipP3 + u * (kClipP4 + u * kClipP5))));
    const Value q = 1.0 + u * (kClipQ1 + u * (kClipQ2 + u * (kClipQ3 + u * kClipQ4)));
    return x * p / q;
}

float softClipSample(float value)
{
    return (float) clipRational(std::min(std::max((double) value, -kClipLimit), kClipLimit));
}

#if defined(__SSE2__)
// Four samples at once, in pairs of doubles with the very operations of softClipSample, so
// every sample rounds alike whichever way it goes.
void softClipFour(float* samples)
{
    const __m128 values = _mm_loadu_ps(samples);
    const __m128d limit = _mm_set1_pd(kClipLimit);
    const auto clip = [limit](__m128d x)
    { return _mm_cvtpd_ps(clipRational(_mm_min_pd(limit, _mm_max_pd(-limit, x)))); };
    const __m128 low = clip(_mm_cvtps_pd(values));
    const __m128 high = clip(_mm_cvtps_pd(_mm_movehl_ps(values, values)));
    _mm_storeu_ps(samples, _mm_movelh_ps(low, high));
}
#endif
} // namespace

void softClip(juce::AudioBuffer<float>& out, int numSamples)
{
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        float* samples = out.getWritePointer(c);
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= numSamples; i += 4)
            softClipFour(samples + i);
#endif
        for (; i < numSamples; ++i)
            samples[i] = softClipSample(samples[i]);
    }
}

float peakLevel(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, numSamples));
    return peak;
}
