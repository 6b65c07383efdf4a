/*
 * Checks that any integer, negative ones included, maps to one of twelve note names, and that
 * keyName adds the mode word.
 */
#include "song/key-names.h"

#include <gtest/gtest.h>

#include <limits>

TEST(KeyNames, everyIntWrapsIntoTheTwelveNames)
{
    EXPECT_STREQ(pitchClassName(0), "C");
    EXPECT_STREQ(pitchClassName(3), "Eb");
    EXPECT_STREQ(pitchClassName(-1), "B");
    EXPECT_STREQ(pitchClassName(14), "D");
    EXPECT_STREQ(pitchClassName(-13), "B");
    // The smallest int leaves remainder -8, and -8 + 12 = 4 is E; negating it first would
    // overflow.
    EXPECT_STREQ(pitchClassName(std::numeric_limits<int>::min()), "E");
    EXPECT_EQ(keyName(9, true), "A minor");
    EXPECT_EQ(keyName(10, false), "Bb major");
}
