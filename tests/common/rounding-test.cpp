/*
 * Checks the conversion of doubles to int for ties, for values outside the range of int and for
 * NaN.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Rounding, halfEvenAndHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int halfEven, halfAway;
    };
    // The two ways differ just at ties next to an even number: 2.5 gives 2 or 3, while 1.5 gives 2
    // both ways. 2.4999 and 2.5001 are no ties and round to the nearest.
    const Case cases[] = {
        { 0.5, 0, 1 },   { 1.5, 2, 2 },   { 2.5, 2, 3 },    { -0.5, 0, -1 }, { -1.5, -2, -2 },
        { -2.5, -2, -3 }, { 2.4999, 2, 2 }, { 2.5001, 3, 3 }, { 7.0, 7, 7 },   { -7.2, -7, -7 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(rounding::toIntHalfEven(c.value), c.halfEven) << c.value;
        EXPECT_EQ(rounding::toIntHalfAwayFromZero(c.value), c.halfAway) << c.value;
    }
}

TEST(Rounding, conversionsNeverOverflow)
{
    // A plain cast of NaN or of a value too large for int is undefined in C++, so these are
    // settled before the conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(rounding::toIntHalfEven(nan), 0);
    EXPECT_EQ(rounding::toIntHalfEven(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(rounding::toIntHalfEven(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(rounding::toIntHalfAwayFromZero(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(rounding::saturatingToInt(nan, 7), 7);
    // The arguments are the value, the lower and upper bound, and the result for NaN. Within the
    // bounds the fraction is dropped, so 99.9 gives 99.
    EXPECT_EQ(rounding::clampToInt(1e30, 60, 200, 140), 200);
    EXPECT_EQ(rounding::clampToInt(-1e30, 60, 200, 140), 60);
    EXPECT_EQ(rounding::clampToInt(nan, 60, 200, 140), 140);
    EXPECT_EQ(rounding::clampToInt(99.9, 60, 200, 140), 99);
}
