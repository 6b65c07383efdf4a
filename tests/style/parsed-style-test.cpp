/*
 * Pins the values a style record has before anything fills it in. Other code and tests build on
 * these defaults and set only the fields they care about, so a changed default shifts results
 * elsewhere.
 */
#include "song/parsed-style.h"

#include <gtest/gtest.h>

TEST(ParsedStyle, newRecordIsANeutralTrapStyleWithNoSound)
{
    const ParsedStyle style;
    EXPECT_EQ(style.family, "trap");
    EXPECT_EQ(style.scaleName, "Natural Minor");
    EXPECT_EQ(style.bpm, 140.0f);
    EXPECT_EQ(style.bars, 8);
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.rootNote, 0);
    EXPECT_EQ(style.scaleIndex, 1);
    EXPECT_EQ(style.degrees, (std::array<int32_t, 4> { 0, 5, 3, 6 }));
    EXPECT_EQ(style.seed, 1u);
    EXPECT_FLOAT_EQ(style.swing, 0.18f);
    EXPECT_FLOAT_EQ(style.density, 0.7f);
    EXPECT_FLOAT_EQ(style.darkness, 0.65f);
    EXPECT_FLOAT_EQ(style.energy, 0.7f);
    EXPECT_FLOAT_EQ(style.complexity, 0.5f);
    EXPECT_EQ(style.hatGrid, 16);
    EXPECT_FLOAT_EQ(style.hatOpenRate, 0.15f);
    EXPECT_FLOAT_EQ(style.hatLevel, 0.52f);
    EXPECT_FLOAT_EQ(style.hatGhostRate, 0.18f);
    // -1 means that no rhythm or contour is chosen yet; 0 is already a valid choice, so it could
    // not serve as the empty mark.
    EXPECT_EQ(style.rhythm, -1);
    EXPECT_EQ(style.contour, -1);
    EXPECT_FLOAT_EQ(style.leap, 0.45f);
    EXPECT_FALSE(style.uses808 || style.hatRolls || style.hatRide || style.hatTicks || style.hookRepeat
                 || style.aiAssisted || style.darkPocket || style.reservedFlag);

    // Pointers let one loop check the record's own strings without copying them. Empty names mean
    // that no kit, patch or reference has been picked.
    for (const juce::String* sound : { &style.kitId, &style.kitName, &style.kitEra, &style.eight08PatchId, &style.eight08PatchName,
                                       &style.bassPatchId, &style.bassPatchName, &style.melodyPatchId, &style.melodyPatchName,
                                       &style.soundSummary, &style.styleTag, &style.profileId, &style.progressionName,
                                       &style.matchedReference, &style.styleSummary, &style.chartSummary })
        EXPECT_TRUE(sound->isEmpty());
    EXPECT_TRUE(style.melodicParts.empty());
}
