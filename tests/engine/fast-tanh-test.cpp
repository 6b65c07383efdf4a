/*
 * Bounds the fast tanh's relative error against std::tanh over a dense sweep and hand-picked
 * points, then pins zero, both infinities and NaN.
 */
#include "engine/fast-tanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FastTanh, MatchesTheLibraryTanhToTheLastFewBits)
{
    double worst = 0.0;
    auto check = [&worst](double x) {
        const double expected = std::tanh(x);
        // A zero expectation would divide by zero here, so tanh(0.0) gets its own exact check
        // below.
        if (expected != 0.0)
            worst = std::max(worst, std::abs(fastmath::tanh(x) - expected) / std::abs(expected));
    };
    for (double x = -30.0; x <= 30.0; x += 0.000377)
        check(x);
    for (double x : { 1e-300, -1e-12, 3e-5, 0.0624999, 0.0625, -0.0625001, 0.07, 21.999, 22.0, 700.0 })
        check(x);
    EXPECT_LT(worst, 4e-15);

    EXPECT_EQ(fastmath::tanh(0.0), 0.0);
    EXPECT_EQ(fastmath::tanh(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(fastmath::tanh(-std::numeric_limits<double>::infinity()), -1.0);
    EXPECT_TRUE(std::isnan(fastmath::tanh(std::numeric_limits<double>::quiet_NaN())));
}
