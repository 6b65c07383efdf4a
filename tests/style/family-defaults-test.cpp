/*
 * Checks how applyFamilyDefaults fills a ParsedStyle from its family name. A known family
 * overwrites tempo, key, scale and drum settings; an unknown one keeps tempo, swing, density and
 * key but still gets plain drums. The scale name is set in both cases, so it agrees with the index
 * the style ends up with.
 */
#include "song/parsed-style.h"
#include "style/family-defaults.h"

#include <gtest/gtest.h>

TEST(FamilyDefaults, aKnownFamilySetsTempoKeyAndDrums)
{
    ParsedStyle style;
    style.family = "jersey";
    // Set to a nonzero value so that the check for 0 at the end proves a reset and not just a
    // default.
    style.seedVariant = 3;
    applyFamilyDefaults(style);
    EXPECT_EQ(style.bpm, 135.0f);
    EXPECT_FLOAT_EQ(style.swing, 0.04f);
    EXPECT_FLOAT_EQ(style.density, 0.95f);
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.scaleIndex, 5);
    EXPECT_EQ(style.scaleName, "Minor Pentatonic");
    EXPECT_EQ(style.bassPattern, 1);
    EXPECT_EQ(style.styleVariant, 1);
    EXPECT_EQ(style.drumPattern, 8);
    EXPECT_EQ(style.hatGrid, 32);
    EXPECT_TRUE(style.hatRolls);
    EXPECT_FALSE(style.hatRide);
    EXPECT_TRUE(style.hatTicks);
    EXPECT_FLOAT_EQ(style.hatOpenRate, 0.1f);
    EXPECT_FLOAT_EQ(style.hatLevel, 0.42f);
    EXPECT_FLOAT_EQ(style.hatGhostRate, 0.22f);
    EXPECT_EQ(style.seedVariant, 0);
}

TEST(FamilyDefaults, rowsDifferWhereTheirGenresDo)
{
    const struct
    {
        const char* family;
        float bpm;
        bool minor;
        const char* scale;
        // The groove column is compared with hatPattern. The values are positional, so a new
        // column must go into each row at the same place.
        int drumPattern, hatGrid, groove;
        bool ride;
    } cases[] = {
        { "trap", 140, true, "Natural Minor", 1, 16, 0, false },
        { "drill", 144, true, "Phrygian", 2, 16, 0, false },
        { "hiphop", 98, true, "Dorian", 1, 16, 2, false },
        { "rnb", 84, true, "Dorian", 3, 8, 1, false },
        { "house", 124, false, "Mixolydian", 4, 16, 0, false },
        { "pop", 112, false, "Major", 0, 16, 0, false },
        { "rock", 128, true, "Natural Minor", 11, 8, 0, true },
        { "funk", 110, false, "Mixolydian", 10, 16, 2, false },
        { "gospel", 88, false, "Major", 3, 8, 0, true },
    };
    for (const auto& c : cases)
    {
        // A new style per row keeps one family's values from hiding a field that the next one
        // fails to set.
        ParsedStyle style;
        style.family = c.family;
        applyFamilyDefaults(style);
        EXPECT_EQ(style.bpm, c.bpm) << c.family;
        EXPECT_EQ(style.isMinor, c.minor) << c.family;
        EXPECT_EQ(style.scaleName, c.scale) << c.family;
        EXPECT_EQ(style.drumPattern, c.drumPattern) << c.family;
        EXPECT_EQ(style.hatGrid, c.hatGrid) << c.family;
        EXPECT_EQ(style.hatPattern, c.groove) << c.family;
        EXPECT_EQ(style.hatRide, c.ride) << c.family;
    }
}

TEST(FamilyDefaults, anUnknownFamilyKeepsItsTempoAndKeyAndGetsPlainDrums)
{
    ParsedStyle style;
    style.family = "indie";
    style.bpm = 101.0f;
    style.swing = 0.3f;
    style.density = 0.4f;
    style.isMinor = false;
    style.scaleIndex = 7;
    // Bass pattern and hat rolls start away from their plain values to show that they are reset,
    // unlike the tempo and key fields above them.
    style.bassPattern = 5;
    style.hatRolls = true;
    applyFamilyDefaults(style);
    EXPECT_EQ(style.bpm, 101.0f);
    EXPECT_FLOAT_EQ(style.swing, 0.3f);
    EXPECT_FLOAT_EQ(style.density, 0.4f);
    EXPECT_FALSE(style.isMinor);
    EXPECT_EQ(style.scaleName, "Lydian");
    EXPECT_EQ(style.bassPattern, 0);
    EXPECT_FALSE(style.hatRolls);
    EXPECT_EQ(style.hatGrid, 16);
    EXPECT_FLOAT_EQ(style.hatOpenRate, 0.14f);
    EXPECT_FLOAT_EQ(style.hatLevel, 0.5f);
    EXPECT_FLOAT_EQ(style.hatGhostRate, 0.14f);
}

TEST(FamilyDefaults, aScaleAboveTheTableIsNamedMinor)
{
    ParsedStyle style;
    style.family = "unlisted";
    // An unlisted family leaves the index alone, so 9 reaches the name lookup. Index 7 still finds
    // "Lydian" in the test above; 9 falls back to "Minor".
    style.scaleIndex = 9;
    applyFamilyDefaults(style);
    EXPECT_EQ(style.scaleName, "Minor");
}
