/*
 * Fills a small disk and checks that a font write which fails there reports the path and leaves
 * the earlier file byte for byte intact.
 */
#include "instruments/sf2-file.h"

#include "support/small-disk.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

TEST(Sf2FileWrite, aFullDiskKeepsTheOldFontAndReportsTheFailure)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();

    const auto target = disk.folder().getChildFile("slot.sf2");
    test_fonts::Options shortSine;
    shortSine.lengthFrames = 1000;
    ASSERT_TRUE(test_fonts::writeSineFont(target, shortSine));
    juce::MemoryBlock oldFont;
    ASSERT_TRUE(target.loadFileAsData(oldFont));
    // Too little room for the default font, though the shorter one did fit.
    ASSERT_TRUE(disk.leaveFree(8192));

    juce::String error;
    EXPECT_FALSE(sf2::writeFontFile(test_fonts::sineFont({}), target, error));
    EXPECT_TRUE(error.contains(target.getFullPathName())) << error;
    juce::MemoryBlock afterwards;
    ASSERT_TRUE(target.loadFileAsData(afterwards));
    EXPECT_EQ(afterwards, oldFont);
    // No half-written temporary file may stay beside the target.
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("slot.sf2"));
}
