/*
 * Pins down how decimaltext::halfUp turns numbers into text: the stored binary value decides the
 * rounding, exact halves go away from zero, and values that are not finite print as zero.
 */
#include "common/decimal-text.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DecimalText, roundsTheMagnitudeHalfUpWithExactlyTheGivenDecimals)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    // 0.125 is exact in binary and goes up to 0.13, while 0.995 is stored slightly below the half
    // and gives 0.99. A result of zero loses its minus sign.
    const Case cases[] {
        { 0.5, 2, "0.50" },      { 120.0, 1, "120.0" },  { 0.125, 2, "0.13" },  { 0.375, 2, "0.38" },
        { 2.5, 0, "3" },         { -0.125, 2, "-0.13" }, { -0.001, 2, "0.00" }, { 0.0, 2, "0.00" },
        { 0.995, 2, "0.99" },    { 9.96, 1, "10.0" },    { 1.05, 3, "1.050" },  { 4294967295.0, 0, "4294967295" },
        { 0.1234567, 5, "0.12346" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimaltext::halfUp(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST(DecimalText, valuesThatAreNotFinitePrintAsZero)
{
    EXPECT_EQ(decimaltext::halfUp(std::numeric_limits<double>::quiet_NaN(), 2), "0.00");
    EXPECT_EQ(decimaltext::halfUp(std::numeric_limits<double>::infinity(), 1), "0.0");
}

TEST(DecimalText, hugeValuesStillPrintWithTheirDecimals)
{
    // 1e20 is past the range of a 64-bit integer, so its digits cannot come from one.
    EXPECT_TRUE(decimaltext::halfUp(1.0e20, 2).endsWith(".00"));
}

TEST(DecimalText, valuesJustBelowAHalfRoundDown)
{
    // As a float, 0.285 lies just below the half and 0.995 just above it.
    EXPECT_EQ(decimaltext::halfUp(0.285f, 2), "0.28");
    EXPECT_EQ(decimaltext::halfUp(0.995f, 2), "1.00");
    EXPECT_EQ(decimaltext::halfUp(0.4999999999999999, 0), "0");
}
