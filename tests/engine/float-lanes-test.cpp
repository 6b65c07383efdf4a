#include "common/float-lanes.h"
#include "engine/oscillator-lanes.h"
#include "engine/oscillator-voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace floatlanes;

TEST(FloatLanes, CentredTurnKeepsTheFractionOfLargeTurnCounts)
{
    const Floats r = centredTurn(Doubles { 1048576.25, 1048576.75, -3.125, 7.0 });
    EXPECT_EQ(r[0], 0.25f);
    EXPECT_EQ(r[1], -0.25f);
    EXPECT_EQ(r[2], -0.125f);
    EXPECT_EQ(r[3], 0.0f);
    // A half turn counts as the second half, whichever whole number is the nearer even one.
    const Floats half = centredTurn(Doubles { 2.5, 3.5, -0.5, 1048577.5 });
    for (int lane = 0; lane < kWidth; ++lane)
        EXPECT_EQ(half[lane], -0.5f);
    // Just short of a whole turn the remainder stays exact however large the count.
    EXPECT_EQ(centredTurn(Doubles {} + (1048576.0 - 0x1p-30))[0], -0x1p-30f);
}

TEST(FloatLanes, SineOfATurnStaysWithinTwoFloatStepsOfTheLibrarySine)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; i += 4)
    {
        const Floats r = Floats { (float) i, (float) (i + 1), (float) (i + 2), (float) (i + 3) } * (0.5f / 200000.0f);
        const Floats s = sineOfTurn(r);
        for (int lane = 0; lane < kWidth; ++lane)
            if (std::abs(r[lane]) <= 0.5f)
                worst = std::max(worst, std::abs(s[lane] - std::sin(6.283185307179586 * r[lane])));
    }
    EXPECT_LT(worst, 2.0 * 0x1p-24);
    EXPECT_EQ(sineOfTurn(Floats {})[0], 0.0f);
}

TEST(FloatLanes, SinesOfTurnCountsAndOfTheSecondHarmonicStayWithinFloatRounding)
{
    // Turn counts up to the oscillator's wrap limit, and across every half and whole turn.
    double worstOfCounts = 0.0;
    double worstOfHarmonic = 0.0;
    for (int i = 0; i < 400000; ++i)
    {
        const double turns = (i % 2 == 0 ? 1048576.0 : -3.0) + i * (1.0 / 64000.0);
        worstOfCounts = std::max(worstOfCounts, std::abs(sineOfTurns(Doubles {} + turns)[0]
                                                         - std::sin(6.283185307179586 * turns)));
        const float r = centredTurn(Doubles {} + turns)[0];
        worstOfHarmonic = std::max(worstOfHarmonic, std::abs(sineOfDoubledTurn(Floats {} + r)[0]
                                                             - std::sin(12.566370614359172 * turns)));
    }
    EXPECT_LT(worstOfCounts, 6.0 * 0x1p-24);
    // The remainder's own rounding, doubled, adds up to two float steps near a quarter turn.
    EXPECT_LT(worstOfHarmonic, 4.0 * 0x1p-24);
    const Floats atHalfAndWholeTurns = sineOfTurns(Doubles { 2.5, -0.5, 1048577.5, 7.0 });
    for (int lane = 0; lane < kWidth; ++lane)
        EXPECT_EQ(atHalfAndWholeTurns[lane], 0.0f);
}

TEST(FloatLanes, PiecesOfAnyWidthSelectAsTheWholeLanesWould)
{
    // A half turn in the first and the last lane of each piece, which must fold to -0.5.
    const Doubles turns { 0.5, 2.5, -7.25, 1048577.5 };
    const Doubles expected { -0.5, -0.5, -0.25, -0.5 };
    const auto equal = [](auto a, auto b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(equal(remainderOfTurns<2>(turns), expected));
    EXPECT_TRUE(equal(remainderOfTurns<4>(turns), expected));
    // Eight lanes in pieces of four, as the wide oscillator takes them.
    using EightDoubles = double __attribute__((vector_size(64)));
    const EightDoubles eight { 0.25, 3.5, -1.75, 0.5, -0.5, 9.0, 1048576.25, -2.5 };
    const EightDoubles eightExpected { 0.25, -0.5, 0.25, -0.5, -0.5, 0.0, 0.25, -0.5 };
    EXPECT_TRUE(equal(remainderOfTurns<4>(eight), eightExpected));
}

TEST(FloatLanes, TanhStaysWithinTwoFloatStepsOfTheLibraryTanh)
{
    double worst = 0.0;
    for (float x = -25.0f; x < 25.0f; x += 0.00731f)
    {
        const Floats y = floatlanes::tanh(Floats { x, -x, 0.01f * x, 0.5f * x });
        for (int lane = 0; lane < kWidth; ++lane)
        {
            const double input = lane == 0 ? x : lane == 1 ? -x : lane == 2 ? 0.01f * x : 0.5f * x;
            const double expected = std::tanh(input);
            worst = std::max(worst, std::abs(y[lane] - expected) / std::max(std::abs(expected), 0x1p-126));
        }
    }
    EXPECT_LT(worst, 2.0 * 0x1p-24);
}

TEST(OscillatorLanes, BandLimitedWavesMatchTheSampleBySampleForms)
{
    // Phases around both edges of the square and the reset of the saw, at a low and a high step.
    for (double step : { oscillator::kTwoPi * 41.0 / 44100.0, oscillator::kTwoPi * 3520.0 / 44100.0 })
    {
        const double d = step / oscillator::kTwoPi;
        const auto inverseStep = (float) (1.0 / d);
        for (double t = -0.02; t < 1.02; t += 0.0001)
        {
            const double phase = oscillator::kTwoPi * (200.0 + t);
            const double turns = phase / oscillator::kTwoPi;
            const Floats r = centredTurn(Doubles {} + turns);
            SCOPED_TRACE(t);
            EXPECT_NEAR(oscillator::sawOfTurn(r, Floats {} + inverseStep)[0], oscillator::saw(phase, step), 2e-6);
            EXPECT_NEAR(oscillator::squareOfTurn(remainderOfTurns(Doubles {} + turns), Floats {} + inverseStep)[0],
                        oscillator::square(phase, step), 2e-6);
            EXPECT_NEAR(oscillator::triangleOfTurn(r)[0], (2.0 / M_PI) * std::asin(std::sin(phase)), 2e-6);
        }
    }
}
