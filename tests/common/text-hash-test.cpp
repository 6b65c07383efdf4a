/*
 * Pins the text hash to known values, both as a number and as hex.
 */
#include "common/text-hash.h"

#include <gtest/gtest.h>

TEST(TextHash, theHashRunsOverCodePointsAndPrintsWithoutLeadingZeros)
{
    // 97 * 101 + 98 = 9895, and 9895 * 101 + 99 = 999494, which is 0xf4046.
    EXPECT_EQ(texthash::hashText("abc"), 0xf4046u);
    EXPECT_EQ(texthash::hashTextHex("abc"), "f4046");
    EXPECT_EQ(texthash::hashTextHex(""), "0");
}
