/*
 * Sweeps the fast sine against std::sin over about 239 turns each way, then pins zero exactly and
 * a quarter turn closely.
 */
#include "engine/fast-sine.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FastSine, MatchesTheLibrarySineOverTheVoicePhaseRange)
{
    double worst = 0.0;
    for (double x = -1500.0; x < 1500.0; x += 0.000917)
        worst = std::max(worst, std::abs(fastsine::sine(x) - std::sin(x)));
    EXPECT_LT(worst, 1e-9);
    EXPECT_EQ(fastsine::sine(0.0), 0.0);
    EXPECT_NEAR(fastsine::sine(1.5707963267948966), 1.0, 1e-11);
}
