#pragma once

// Small sample-level rules shared by the insert chain's stages.

#include "common/float-lanes.h"
#include "common/math-constants.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <cmath>

namespace fxdsp
{
constexpr float sampleLimit = 4.0f;
constexpr float flushFloor = 1e-20f;
constexpr uint32_t flushFloorBits = std::bit_cast<uint32_t>(flushFloor);
constexpr uint32_t infinityBits = 0x7f800000u;
/** Followers in float stall a few hundred ulps short of their target; closer than this they
    are snapped to it so that a block at rest can skip the per-sample smoothing. */
constexpr float settledGap = 1e-4f;
constexpr float settledPreDelayGap = 0.05f;
constexpr float halfPi = static_cast<float>(maths::kHalfPi);
constexpr float log2Of10 = 3.32192809488736235f;

/** One-pole coefficient that covers about t seconds: 1 - exp(-1 / max(rate x t, 1)). */
inline float smoothingCoefficient(double sampleRate, double seconds)
{
    double samples = sampleRate * seconds;
    return static_cast<float>(1.0 - std::exp(-1.0 / (samples > 1.0 ? samples : 1.0)));
}

/** 10^(dB/20); -100 dB or less is silence. */
inline float dbToGain(float db)
{
    return db <= -100.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

/** 20 log10 of a level, never below -100 dB. */
inline float levelToDb(float level)
{
    float db = 20.0f * std::log10(level > 1e-8f ? level : 1e-8f);
    return db > -100.0f ? db : -100.0f;
}

/** What a stage writes: held to [-4, +4], with anything not finite replaced by 0. Written
    without branches so that per-sample loops stay fast. */
inline float cleanSample(float value)
{
    float held = std::min(std::max(value, -sampleLimit), sampleLimit);
    return std::abs(value) <= 3.4028235e38f ? held : 0.0f;
}

/** A feedback memory value: anything not finite or too small to matter becomes 0, so loops
    neither blow up nor sink into denormals. Written without branches so loops vectorise. */
inline float flush(float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t magnitude = bits & 0x7fffffffu;
    uint32_t keep = static_cast<uint32_t>(magnitude >= flushFloorBits) & static_cast<uint32_t>(magnitude < infinityBits);
    return std::bit_cast<float>(bits & (0u - keep));
}

/** Four lanes of floats, for loops that run side by side: the comb bank, the two allpass chains
    and the compressor's gain computer. */
using Lanes = floatlanes::Floats;
using LaneBits = floatlanes::Words;

using LaneInts = floatlanes::Ints;

inline Lanes flush(Lanes value)
{
    LaneBits bits = std::bit_cast<LaneBits>(value);
    LaneBits magnitude = bits & 0x7fffffffu;
    LaneBits keep = reinterpret_cast<LaneBits>((magnitude >= flushFloorBits) & (magnitude < infinityBits));
    return std::bit_cast<Lanes>(bits & keep);
}


/** flush for values that cannot be infinite or NaN, such as the reverb tank's, which only
    ever sees clean input through gains below one: the same result with one test fewer. */
inline Lanes flushFinite(Lanes value)
{
    LaneInts bits = std::bit_cast<LaneInts>(value);
    LaneInts keep = (bits & 0x7fffffff) >= static_cast<int32_t>(flushFloorBits);
    return std::bit_cast<Lanes>(bits & keep);
}

inline Lanes loadLanes(const float* at)
{
    return floatlanes::load<Lanes>(at);
}

inline void storeLanes(float* at, Lanes value)
{
    floatlanes::store(at, value);
}

/** flushFinite for one value, kept in the float unit so that a feedback loop through it
    stays short. */
inline float flushFinite(float value)
{
    return std::abs(value) >= flushFloor ? value : 0.0f;
}

inline Lanes splat(float value)
{
    return Lanes { value, value, value, value };
}

inline Lanes lanesMax(Lanes a, Lanes b)
{
    return a < b ? b : a;
}

inline Lanes lanesMin(Lanes a, Lanes b)
{
    return b < a ? b : a;
}

/** cleanSample on four values at once. */
inline Lanes cleanSample(Lanes value)
{
    Lanes held = lanesMin(lanesMax(value, Lanes { -sampleLimit, -sampleLimit, -sampleLimit, -sampleLimit }),
                          Lanes { sampleLimit, sampleLimit, sampleLimit, sampleLimit });
    LaneBits magnitude = std::bit_cast<LaneBits>(value) & 0x7fffffffu;
    return std::bit_cast<Lanes>(magnitude) <= 3.4028235e38f ? held : Lanes {};
}

/** log2 of positive normal numbers, within 1e-6: the exponent from the bits and the mantissa
    from the atanh series, cheaper than the library call on the compressor's per-sample path. */
inline Lanes fastLog2(Lanes value)
{
    LaneBits bits = std::bit_cast<LaneBits>(value);
    Lanes exponent = __builtin_convertvector(std::bit_cast<LaneInts>(bits >> 23) - 127, Lanes);
    Lanes mantissa = std::bit_cast<Lanes>((bits & 0x007fffffu) | 0x3f800000u);
    Lanes s = (mantissa - 1.0f) / (mantissa + 1.0f);
    Lanes s2 = s * s;
    Lanes series = s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f + s2 / 11.0f)))));
    return exponent + 2.88539008f * series;
}

/** 2^x for -126 <= x <= 126, within 2e-6 relative. */
inline Lanes fastExp2(Lanes x)
{
    LaneInts whole = __builtin_convertvector(x, LaneInts);
    // A true comparison is all ones, that is -1.
    whole += x < __builtin_convertvector(whole, Lanes);
    Lanes f = (x - __builtin_convertvector(whole, Lanes)) * 0.693147181f;
    Lanes f2 = f * f;
    Lanes p = (1.0f + f) + f2 * ((0.5f + f * (1.0f / 6.0f)) + f2 * ((1.0f / 24.0f + f * (1.0f / 120.0f)) + f2 * (1.0f / 720.0f)));
    LaneBits scale = std::bit_cast<LaneBits>(whole + 127) << 23;
    return p * std::bit_cast<Lanes>(scale);
}

/** A fixed fractional read behind a moving write index, split once per block. */
struct FixedRead
{
    int whole = 0;
    float olderWeight = 0.0f;
    float newerWeight = 1.0f;

    static FixedRead of(double delaySamples)
    {
        FixedRead r;
        double floorDelay = std::floor(delaySamples);
        r.whole = static_cast<int>(floorDelay);
        r.olderWeight = static_cast<float>(delaySamples - floorDelay);
        r.newerWeight = 1.0f - r.olderWeight;
        return r;
    }

    float read(const float* line, int length, int w) const
    {
        int newer = w - whole;
        if (newer < 0)
            newer += length;
        int older = newer == 0 ? length - 1 : newer - 1;
        return line[newer] * newerWeight + line[older] * olderWeight;
    }
};

/** Reads a circular line at a fixed fractional delay for count consecutive samples and hands
    each value to sink(n, value); newer is the index of the newer point for the first sample.
    The line is walked in runs in which neither point wraps, so the inner loop vectorises. */
template <typename Sink>
void forFixedRead(const float* line, int length, int newer, const FixedRead& r, int count, Sink&& sink)
{
    const float newerWeight = r.newerWeight, olderWeight = r.olderWeight;
    int n = 0;
    while (n < count)
    {
        if (newer == 0)
        {
            sink(n, line[0] * newerWeight + line[length - 1] * olderWeight);
            ++n;
            newer = 1;
            continue;
        }
        const int run = std::min(count - n, length - newer);
        const float* at = line + newer;
        for (int k = 0; k < run; ++k)
            sink(n + k, at[k] * newerWeight + at[k - 1] * olderWeight);
        n += run;
        newer += run;
        if (newer >= length)
            newer = 0;
    }
}

/** The largest of start and the magnitudes of count samples, four lanes at a time. For values
    that are not NaN the largest does not depend on the order in which they are compared, so
    this gives what a sample-by-sample std::max gives. */
inline float largestMagnitude(const float* samples, int count, float start)
{
    Lanes largest = splat(start);
    int n = 0;
    for (; n + 4 <= count; n += 4)
        largest = lanesMax(largest, floatlanes::absolute(loadLanes(samples + n)));
    float result = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    for (; n < count; ++n)
        result = std::max(result, std::abs(samples[n]));
    return result;
}

/** Whether every sample is +0 (a -0 or any other value is not), the silence on which a
    stage at rest writes exactly what it reads. */
inline bool allPositiveZero(const float* samples, int count)
{
    uint32_t bits = 0;
    for (int n = 0; n < count; ++n)
        bits |= std::bit_cast<uint32_t>(samples[n]);
    return bits == 0u;
}

/** Carries a stage's cut-filter states and level followers over to the next block; a value
    that went non-finite restarts from 0 instead of silencing the stage until a reset. */
inline void keepFiniteStates(float* stored, std::initializer_list<float> values)
{
    for (float value : values)
        *stored++ = std::isfinite(value) ? value : 0.0f;
}

/** Reads a circular line d samples (fractional) behind the write index w. */
inline float readLine(const float* line, int length, int w, double d)
{
    double position = static_cast<double>(w) - d;
    if (position < 0.0)
        position += length;
    int i0 = static_cast<int>(position);
    if (i0 >= length)
        i0 -= length;
    float frac = static_cast<float>(position - static_cast<double>(i0));
    int i1 = i0 + 1 == length ? 0 : i0 + 1;
    return line[i0] * (1.0f - frac) + line[i1] * frac;
}
} // namespace fxdsp
