#include "fx/reverb-tank.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define VELTOR_WIDE_REVERB_TANK 1
#endif

namespace reverbtank
{
#if VELTOR_WIDE_REVERB_TANK
// The tank again with AVX2's eight-lane registers: all eight combs of a side fit in one, and
// eight samples of a line in another. Without FMA every lane rounds as the four-lane code's
// does, and the damping states are flushed at the same samples, so both give the same bits.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace
{
using Wide = float __attribute__((vector_size(32)));
using WideInts = int32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Wide loadWide(const float* at)
{
    Wide values;
    std::memcpy(&values, at, sizeof values);
    return values;
}

[[gnu::always_inline]] inline void storeWide(float* at, Wide values)
{
    std::memcpy(at, &values, sizeof values);
}

[[gnu::always_inline]] inline Wide splatWide(float value)
{
    return Wide { value, value, value, value, value, value, value, value };
}

[[gnu::always_inline]] inline Wide flushWide(Wide value)
{
    const WideInts bits = std::bit_cast<WideInts>(value);
    const WideInts keep = (bits & 0x7fffffff) >= static_cast<int32_t>(fxdsp::flushFloorBits);
    return std::bit_cast<Wide>(bits & keep);
}

/** Lane i of row t becomes lane t of row i, for eight rows of eight. */
[[gnu::always_inline]] inline void transposeWide(Wide r[8])
{
    const Wide t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Wide t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Wide t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Wide t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const Wide u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const Wide u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const Wide u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Wide u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const Wide u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const Wide u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const Wide u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const Wide u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    r[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    r[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    r[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    r[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    r[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    r[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    r[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    r[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

/** Eight samples of the eight combs of Sides sides, as combQuad takes four of one side: the
    damping states are flushed after the fourth sample and at the end, where two quads would
    flush them. Two sides' damping recursions, which each wait on the sample before, are
    interleaved step by step so that each fills the other's wait. */
template <int Sides>
[[gnu::always_inline]] inline void combOctet(float* const* const at[Sides], const float* const input[Sides],
                                             const float* dampingAt, const Wide feedback[reverbCombCount], Wide damp[Sides],
                                             float* const sums[Sides], int valid)
{
    Wide across[Sides][reverbCombCount];
    for (int side = 0; side < Sides; ++side)
    {
        Wide x[reverbCombCount];
        for (int i = 0; i < reverbCombCount; ++i)
            across[side][i] = x[i] = loadWide(at[side][i]);
        storeWide(sums[side], ((x[0] + x[4]) + (x[1] + x[5])) + ((x[2] + x[6]) + (x[3] + x[7])));
        transposeWide(across[side]);
    }
    for (int t = 0; t < 8; ++t)
    {
        if (t < valid)
        {
            const Wide held = splatWide(1.0f - dampingAt[t]), take = splatWide(dampingAt[t]);
            for (int side = 0; side < Sides; ++side)
                damp[side] = held * damp[side] + take * across[side][t];
        }
        for (int side = 0; side < Sides; ++side)
        {
            across[side][t] = damp[side];
            if (t == 3)
                damp[side] = flushWide(damp[side]);
        }
    }
    const Wide d = loadWide(dampingAt);
    const Wide keep = 1.0f - d;
    for (int side = 0; side < Sides; ++side)
    {
        damp[side] = flushWide(damp[side]);
        transposeWide(across[side]);
        const Wide in = loadWide(input[side]);
        for (int i = 0; i < reverbCombCount; ++i)
            storeWide(at[side][i], flushWide(in + feedback[i] * (d * across[side][i] + keep * loadWide(at[side][i]))));
    }
}
} // namespace

namespace wide
{
void runCombs(float* const lines[2][reverbCombCount], const float* const input[2], const float* dampingAt, int count,
              const Lanes feedback[2], Lanes damp[2][2], float* const sums[2])
{
    Wide feedbackLanes[reverbCombCount];
    for (int i = 0; i < reverbCombCount; ++i)
        feedbackLanes[i] = splatWide(feedback[i / 4][i % 4]);
    Wide state[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < reverbCombCount; ++i)
            state[side][i] = damp[side][i / 4][i % 4];

    // Both sides together while whole octets remain.
    float* at[2][reverbCombCount];
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < reverbCombCount; ++i)
                at[side][i] = lines[side][i] + k;
        float* const* const sidesAt[2] = { at[0], at[1] };
        const float* const in[2] = { input[0] + k, input[1] + k };
        float* const out[2] = { sums[0] + k, sums[1] + k };
        combOctet<2>(sidesAt, in, dampingAt + k, feedbackLanes, state, out, 8);
    }
    // The last few samples of each side go through the same path on copies padded to eight.
    const int rest = count - k;
    if (rest > 0)
    {
        alignas(32) float padded[reverbCombCount][8] {};
        alignas(32) float paddedInput[8] {}, paddedDamping[8] {}, paddedSums[8] {};
        for (int t = 0; t < rest; ++t)
            paddedDamping[t] = dampingAt[k + t];
        for (int side = 0; side < 2; ++side)
        {
            for (int t = 0; t < rest; ++t)
            {
                for (int i = 0; i < reverbCombCount; ++i)
                    padded[i][t] = lines[side][i][k + t];
                paddedInput[t] = input[side][k + t];
            }
            for (int i = 0; i < reverbCombCount; ++i)
                at[side][i] = padded[i];
            float* const* const sideAt[1] = { at[side] };
            const float* const in[1] = { paddedInput };
            float* const out[1] = { paddedSums };
            combOctet<1>(sideAt, in, paddedDamping, feedbackLanes, state + side, out, rest);
            for (int t = 0; t < rest; ++t)
            {
                for (int i = 0; i < reverbCombCount; ++i)
                    lines[side][i][k + t] = padded[i][t];
                sums[side][k + t] = paddedSums[t];
            }
        }
    }
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < reverbCombCount; ++i)
            damp[side][i / 4][i % 4] = state[side][i];
}

void runAllpass(float* cells, float* signal, int count, float gain)
{
    const Wide g = splatWide(gain);
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        const Wide v = loadWide(cells + k);
        const Wide in = loadWide(signal + k);
        storeWide(signal + k, flushWide(v - g * in));
        storeWide(cells + k, flushWide(in + g * v));
    }
    reverbtank::runAllpass(cells + k, signal + k, count - k, gain);
}
} // namespace wide
#pragma GCC pop_options
#else
namespace wide
{
void runCombs(float* const lines[2][reverbCombCount], const float* const input[2], const float* dampingAt, int count,
              const Lanes feedback[2], Lanes damp[2][2], float* const sums[2])
{
    runCombPair(lines, input, dampingAt, count, feedback, damp, sums);
}

void runAllpass(float* cells, float* signal, int count, float gain)
{
    reverbtank::runAllpass(cells, signal, count, gain);
}
} // namespace wide
#endif

namespace
{
// Read once as the program starts rather than at the first block, so that the audio thread
// never waits on the guard of a first-use initialisation.
#if VELTOR_WIDE_REVERB_TANK
const bool avx2Present = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
const bool avx2Present = false;
#endif
} // namespace

bool wideLanesPresent()
{
    return avx2Present;
}
} // namespace reverbtank
