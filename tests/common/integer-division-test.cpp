/*
 * Checks integer division that rounds down and a remainder that stays between 0 and the divisor,
 * also for negative values.
 */
#include "common/integer-division.h"

#include <gtest/gtest.h>

TEST(IntegerDivision, NegativeValuesRoundTowardsMinusInfinityAndWrapIntoTheDivisor)
{
    struct Case
    {
        int value, divisor, quotient, remainder;
    };
    // Plain C++ division cuts towards zero, giving -8 / 7 = -1 with remainder -1. Here the
    // quotient is -2 and the remainder 6, and -2 * 7 + 6 is -8 again.
    const Case cases[] = {
        { 0, 7, 0, 0 },   { 6, 7, 0, 6 },   { 7, 7, 1, 0 },    { 15, 7, 2, 1 },  { -1, 7, -1, 6 },
        { -7, 7, -1, 0 }, { -8, 7, -2, 6 }, { -12, 5, -3, 3 }, { -1, 12, -1, 11 }, { -3840, 3840, -1, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(floorDivide(c.value, c.divisor), c.quotient) << c.value << " / " << c.divisor;
        EXPECT_EQ(positiveModulo(c.value, c.divisor), c.remainder) << c.value << " mod " << c.divisor;
        EXPECT_EQ(floorDivide(c.value, c.divisor) * c.divisor + positiveModulo(c.value, c.divisor), c.value);
    }
}
