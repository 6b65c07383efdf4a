#pragma once

// Four samples at a time in GCC's portable vector types, plain SSE on every x86-64 machine,
// for the block-wise voices and the mix's soft clip. Each lane's result depends on its own
// input alone, so a block gives the same samples however it is cut into lanes. The helpers
// also serve eight lanes, for code built for AVX2, and are always inlined: such code passes
// wide lanes in registers where a copy built for plain x86-64 would look for them in memory.

#include "common/math-constants.h"

#include <cstdint>
#include <cstring>

// Four doubles travel in two SSE registers; GCC warns that an AVX build would pass them in one.
// That matters only where a call crosses between code built with and without AVX, and no call
// here does (the helpers are inlined), so the warning is off wherever these lanes are used.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace floatlanes
{
inline constexpr int kWidth = 4;

using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(8)));
using Doubles = double __attribute__((vector_size(32)));
/** Two doubles in one SSE register: a stereo pair or half of four lanes. */
using DoublePair = double __attribute__((vector_size(16)));

/** Lanes of values from memory that need not be aligned. */
template <typename Lanes, typename Value>
[[gnu::always_inline]] inline Lanes load(const Value* at)
{
    Lanes values;
    std::memcpy(&values, at, sizeof values);
    return values;
}

template <typename Lanes, typename Value>
[[gnu::always_inline]] inline void store(Value* at, Lanes values)
{
    std::memcpy(at, &values, sizeof values);
}

[[gnu::always_inline]] inline Floats loadFloats(const float* at)
{
    return load<Floats>(at);
}

[[gnu::always_inline]] inline Doubles loadDoubles(const double* at)
{
    return load<Doubles>(at);
}

namespace detail
{
// Typedefs, not aliases: GCC keeps a vector size that depends on a template argument only there.
template <typename Wide>
struct FloatLanesOf
{
    typedef float type __attribute__((vector_size(sizeof(Wide) / 2)));
};

template <typename Lanes>
struct DoubleLanesOf
{
    typedef double type __attribute__((vector_size(sizeof(Lanes) * 2)));
};
} // namespace detail

/** The float lanes of as many lanes as the double lanes Wide, and the other way round. */
template <typename Wide>
using FloatsOf = typename detail::FloatLanesOf<Wide>::type;
template <typename Lanes>
using DoublesOf = typename detail::DoubleLanesOf<Lanes>::type;

template <typename Wide>
[[gnu::always_inline]] inline FloatsOf<Wide> toFloats(Wide values)
{
    return __builtin_convertvector(values, FloatsOf<Wide>);
}

template <typename Lanes>
[[gnu::always_inline]] inline DoublesOf<Lanes> toDoubles(Lanes values)
{
    return __builtin_convertvector(values, DoublesOf<Lanes>);
}

// The helpers below serve lanes of any width (four here, eight where a caller builds for AVX2):
// Lanes stands for a vector of floats, Wide for the doubles of as many lanes.

/** The integer lanes of as many 32-bit lanes as the float lanes. */
template <typename Lanes>
using IntsOf = decltype(Lanes {} < Lanes {});

template <typename Lanes>
[[gnu::always_inline]] inline Lanes bitsAsFloats(IntsOf<Lanes> bits)
{
    return __builtin_bit_cast(Lanes, bits);
}

[[gnu::always_inline]] inline Floats bitsAsFloats(Ints bits)
{
    return bitsAsFloats<Floats>(bits);
}

template <typename Lanes>
[[gnu::always_inline]] inline IntsOf<Lanes> floatsAsBits(Lanes values)
{
    return __builtin_bit_cast(IntsOf<Lanes>, values);
}

template <typename Lanes>
[[gnu::always_inline]] inline Lanes absolute(Lanes x)
{
    return bitsAsFloats<Lanes>(floatsAsBits(x) & 0x7fffffff);
}

/** 1 with the sign of x (0 counts as positive). */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes signOf(Lanes x)
{
    return bitsAsFloats<Lanes>((floatsAsBits(x) & INT32_MIN) | floatsAsBits(Lanes {} + 1.0f));
}

/** Whether any lane is set. The lanes are taken 64 bits at a time, which GCC folds with a few
    vector ORs, where lane by lane it extracts every lane on its own. */
template <typename Mask>
[[gnu::always_inline]] inline bool anyLane(Mask mask)
{
    static_assert(sizeof(Mask) % sizeof(uint64_t) == 0);
    uint64_t words[sizeof(Mask) / sizeof(uint64_t)];
    std::memcpy(words, &mask, sizeof mask);
    uint64_t any = 0;
    for (uint64_t word : words)
        any |= word;
    return any != 0;
}

/** Applies f to the double lanes a piece of pieceLanes at a time. GCC compares and selects
    lanes wider than the machine's registers one lane at a time, with a dozen instructions per
    lane; on pieces of a register's width (two doubles for SSE2, four for AVX2) it takes one. */
template <int pieceLanes, typename Wide, typename F>
[[gnu::always_inline]] inline Wide byPieces(Wide lanes, F f)
{
    typedef double Piece __attribute__((vector_size(pieceLanes * sizeof(double))));
    static_assert(sizeof(Wide) % sizeof(Piece) == 0);
    Piece pieces[sizeof(Wide) / sizeof(Piece)];
    std::memcpy(pieces, &lanes, sizeof lanes);
    for (Piece& piece : pieces)
        piece = f(piece);
    std::memcpy(&lanes, pieces, sizeof lanes);
    return lanes;
}

/** A count of turns less the nearest whole number (even at a tie), in -0.5..0.5. The
    subtraction is exact for counts below 2^51. */
template <typename Wide>
[[gnu::always_inline]] inline Wide nearestRemainderOfTurns(Wide turns)
{
    constexpr double kRoundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to a whole number
    const Wide whole = (turns + kRoundingShift) - kRoundingShift;
    return turns - whole;
}

/** A count of turns less the nearest whole number, in -0.5..0.5 with a half turn counted as
    -0.5 (the fraction t of a turn is the remainder, or the remainder + 1 when it is negative).
    pieceLanes is the width of the machine's double registers the code is built for. */
template <int pieceLanes = 2, typename Wide>
[[gnu::always_inline]] inline Wide remainderOfTurns(Wide turns)
{
    return byPieces<pieceLanes>(nearestRemainderOfTurns(turns),
                                [](auto remainder) { return remainder >= 0.5 ? remainder - 1.0 : remainder; });
}

/** The remainder of a count of turns as floats. Near a whole turn, where waveforms jump, the
    float keeps the full relative precision of the small remainder. */
template <int pieceLanes = 2, typename Wide>
[[gnu::always_inline]] inline FloatsOf<Wide> centredTurn(Wide turns)
{
    return toFloats(remainderOfTurns<pieceLanes>(turns));
}

/** sin(2 pi r) for r in -0.5..0.5, within two float steps: r folded into -0.25..0.25 (exact)
    and an odd polynomial to the 11th power, fitted for the least largest error there (4.7e-9,
    a tenth of a float step). */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes sineOfTurn(Lanes r)
{
    constexpr float twoPi = static_cast<float>(maths::kTwoPi);
    const Lanes half = signOf(r) * 0.5f;
    const Lanes folded = absolute(r) > 0.25f ? half - r : r;
    const Lanes x = folded * twoPi;
    const Lanes x2 = x * x;
    Lanes p = x2 * 2.600054388382154e-06f - 0.00019806615005424358f;
    p = p * x2 + 0.008333017288392867f;
    p = p * x2 - 0.16666657096348253f;
    return x + x * x2 * p;
}

/** sin(2 pi turns) for a count of turns below 2^51, from its remainder: the remainder needs no
    fold at a half turn, where both signs give the same 0. */
template <typename Wide>
[[gnu::always_inline]] inline FloatsOf<Wide> sineOfTurns(Wide turns)
{
    return sineOfTurn(toFloats(nearestRemainderOfTurns(turns)));
}

/** sin(4 pi r), the second harmonic of sineOfTurn, for r in -0.5..0.5: twice r is exact, and
    so is taking a whole turn off it. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes sineOfDoubledTurn(Lanes r)
{
    const Lanes twice = r + r;
    return sineOfTurn(absolute(twice) > 0.5f ? twice - signOf(twice) : twice);
}

namespace detail
{
constexpr float kClipR0 = -0.083333239f;
constexpr float kClipR1 = 0.00833271537f;
constexpr float kClipR2 = -0.000841871893f;
constexpr float kClipR3 = 8.39322529e-05f;
constexpr float kClipR4 = -7.75986791e-06f;
constexpr float kClipR5 = 5.61856382e-07f;
constexpr float kClipR6 = -2.1878158e-08f;
constexpr float kPolynomialReach = 2.0f;
constexpr float kClipLimit = 18.2f;
constexpr float kLog2OfE = 1.44269504f;
// ln 2 split so that n x the first part is exact for every n used here.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;
// Adding 1.5 x 2^23 rounds a float below 2^22 to the nearest integer, held in the low bits.
constexpr float kRoundingShift = 12582912.0f;

/** e^a for 0 <= a <= kClipLimit: 2^n e^r with |r| <= ln 2 / 2 and the Taylor series to r^7. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes expOfPositive(Lanes a)
{
    const Lanes shifted = a * kLog2OfE + kRoundingShift;
    const Lanes n = shifted - kRoundingShift;
    const Lanes r = (a - n * kLn2High) - n * kLn2Low;
    Lanes p = r * (1.0f / 5040.0f) + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    const IntsOf<Lanes> exponent = floatsAsBits(shifted) - floatsAsBits(Lanes {} + kRoundingShift);
    return p * bitsAsFloats<Lanes>((exponent + 127) << 23);
}
} // namespace detail

/** 2 tanh(x / 2), within 1.16 float steps of the true value for every float (checked against
    the double-precision tanh over all of them):
    - up to |x| = 2, x + x^3 R(x^2), R a polynomial fitted for the least largest relative error
      (4.6e-9); the correction stays below a third of the result, so its rounding hardly shows;
    - beyond, 2 - 4 / (e^|x| + 1), which from |x| = 18.2 on is exactly 2, where float holds
      nothing else. The second form is worked out only when one of the four lanes needs it. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes twiceTanhOfHalf(Lanes x)
{
    using namespace detail;
    const Lanes u = x * x;
    Lanes r = u * kClipR6 + kClipR5;
    r = r * u + kClipR4;
    r = r * u + kClipR3;
    r = r * u + kClipR2;
    r = r * u + kClipR1;
    r = r * u + kClipR0;
    const Lanes near = x + (x * u) * r;

    const Lanes a = absolute(x);
    const IntsOf<Lanes> beyond = a > kPolynomialReach;
    if (!anyLane(beyond))
        return near;
    const Lanes limited = a < kClipLimit ? a : Lanes {} + kClipLimit;
    const Lanes far = 2.0f - 4.0f / (expOfPositive(limited) + 1.0f);
    const Lanes farSigned = bitsAsFloats<Lanes>(floatsAsBits(far) | (floatsAsBits(x) & INT32_MIN));
    return beyond ? farSigned : near;
}

/** tanh, as exact as twiceTanhOfHalf: scaling by 2 and by 1/2 rounds nothing. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes tanh(Lanes x)
{
    return 0.5f * twiceTanhOfHalf(2.0f * x);
}
/** Whether the processor runs AVX2 instructions, for code that carries an AVX2 copy of itself;
    asked of the processor once. */
inline bool processorRunsAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool present = __builtin_cpu_supports("avx2");
    return present;
#else
    return false;
#endif
}
} // namespace floatlanes
