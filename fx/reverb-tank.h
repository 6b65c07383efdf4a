#pragma once

// The reverb's tank: its allpass diffusers and its damped comb banks, taken a run of samples
// at a time in vector lanes (four here, eight in reverb-tank-wide.cpp).

#include "fx/fx-dsp.h"

constexpr int reverbCombCount = 8;
constexpr int reverbAllpassCount = 4;

namespace reverbtank
{
using fxdsp::Lanes;

/** Turns four lanes of four values around: lane i of row t becomes lane t of row i. */
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    const Lanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Lanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Lanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

/** One allpass over a run in which its line neither wraps nor reads what the run writes;
    signal is filtered in place. */
inline void runAllpass(float* cells, float* signal, int count, float gain)
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const Lanes v = fxdsp::loadLanes(cells + k);
        const Lanes in = fxdsp::loadLanes(signal + k);
        fxdsp::storeLanes(signal + k, fxdsp::flushFinite(v - gain * in));
        fxdsp::storeLanes(cells + k, fxdsp::flushFinite(in + gain * v));
    }
    for (; k < count; ++k)
    {
        const float v = cells[k], in = signal[k];
        signal[k] = fxdsp::flush(v - gain * in);
        cells[k] = fxdsp::flush(in + gain * v);
    }
}

/** Four samples of the eight combs of one side. The lines are read four samples at a time and
    turned around so that the damping filters, which depend on the sample before, run across
    the combs in vector lanes, while the feedback and the sum run across time. Only the first
    valid samples count; the damping states end at the last of them. The states are flushed
    once a quad rather than every sample: a value below the flush floor can then live for up to
    three samples, which changes nothing above the floor, and the lines it reaches are flushed. */
inline void combQuad(float* const at[reverbCombCount], const float* input, const float* dampingAt, const Lanes feedback[2],
              Lanes damp[2], float* sums, int valid)
{
    Lanes x[reverbCombCount];
    for (int i = 0; i < reverbCombCount; ++i)
        x[i] = fxdsp::loadLanes(at[i]);
    fxdsp::storeLanes(sums, ((x[0] + x[4]) + (x[1] + x[5])) + ((x[2] + x[6]) + (x[3] + x[7])));

    Lanes lo[4] = { x[0], x[1], x[2], x[3] };
    Lanes hi[4] = { x[4], x[5], x[6], x[7] };
    transpose(lo[0], lo[1], lo[2], lo[3]);
    transpose(hi[0], hi[1], hi[2], hi[3]);
    for (int t = 0; t < 4; ++t)
    {
        if (t < valid)
        {
            const Lanes d = fxdsp::splat(dampingAt[t]);
            const Lanes held = fxdsp::splat(1.0f - dampingAt[t]);
            damp[0] = held * damp[0] + d * lo[t];
            damp[1] = held * damp[1] + d * hi[t];
        }
        lo[t] = damp[0];
        hi[t] = damp[1];
    }
    damp[0] = fxdsp::flushFinite(damp[0]);
    damp[1] = fxdsp::flushFinite(damp[1]);
    transpose(lo[0], lo[1], lo[2], lo[3]);
    transpose(hi[0], hi[1], hi[2], hi[3]);

    const Lanes in = fxdsp::loadLanes(input);
    const Lanes d = fxdsp::loadLanes(dampingAt);
    const Lanes keep = 1.0f - d;
    for (int i = 0; i < 4; ++i)
    {
        fxdsp::storeLanes(at[i], fxdsp::flushFinite(in + feedback[0][i] * (d * lo[i] + keep * x[i])));
        fxdsp::storeLanes(at[i + 4], fxdsp::flushFinite(in + feedback[1][i] * (d * hi[i] + keep * x[i + 4])));
    }
}

/** The eight combs of one side over a run in which no line wraps and every line is longer
    than the run; sums receives the sum of what the combs held, sample by sample. */
inline void runCombs(float* const lines[reverbCombCount], const float* input, const float* dampingAt, int count,
              const Lanes feedback[2], Lanes damp[2], float* sums)
{
    float* at[reverbCombCount];
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        for (int i = 0; i < reverbCombCount; ++i)
            at[i] = lines[i] + k;
        combQuad(at, input + k, dampingAt + k, feedback, damp, sums + k, 4);
    }
    const int rest = count - k;
    if (rest == 0)
        return;
    // The last few samples go through the same path on copies padded to four.
    alignas(16) float padded[reverbCombCount][4] {};
    alignas(16) float paddedInput[4] {}, paddedDamping[4] {}, paddedSums[4] {};
    for (int t = 0; t < rest; ++t)
    {
        for (int i = 0; i < reverbCombCount; ++i)
            padded[i][t] = lines[i][k + t];
        paddedInput[t] = input[k + t];
        paddedDamping[t] = dampingAt[k + t];
    }
    for (int i = 0; i < reverbCombCount; ++i)
        at[i] = padded[i];
    combQuad(at, paddedInput, paddedDamping, feedback, damp, paddedSums, rest);
    for (int t = 0; t < rest; ++t)
    {
        for (int i = 0; i < reverbCombCount; ++i)
            lines[i][k + t] = padded[i][t];
        sums[k + t] = paddedSums[t];
    }
}

/** The combs of both sides over a run in which no line of either wraps, one side after the other. */
inline void runCombPair(float* const lines[2][reverbCombCount], const float* const input[2], const float* dampingAt,
                        int count, const Lanes feedback[2], Lanes damp[2][2], float* const sums[2])
{
    for (int side = 0; side < 2; ++side)
        runCombs(lines[side], input[side], dampingAt, count, feedback, damp[side], sums[side]);
}

/** Whether this machine has AVX2, so that the tank runs in eight lanes (namespace wide). */
bool wideLanesPresent();

/** runCombPair and runAllpass in eight lanes where the machine has them, sample for sample
    the same as the four-lane versions; elsewhere the four-lane versions themselves. */
namespace wide
{
void runCombs(float* const lines[2][reverbCombCount], const float* const input[2], const float* dampingAt, int count,
              const Lanes feedback[2], Lanes damp[2][2], float* const sums[2]);
void runAllpass(float* cells, float* signal, int count, float gain);
} // namespace wide
} // namespace reverbtank
