/*
 * Runs the mood rules on a small hand-filled style and reads the changed fields back. Each style
 * starts from the same neutral values, is rewritten in place by a mood text or by the dark pocket
 * step, and is then compared with worked numbers. The mood text picks one group of settings, and
 * the family can change what that group does to scale and tempo. The dark pocket is a separate
 * step with its own limits.
 */
#include "song/parsed-style.h"
#include "style/mood-rules.h"

#include <gtest/gtest.h>

namespace
{
// Fixes the fields that the rules scale or overwrite, so that expected results are plain
// arithmetic. A new record is minor with scale 1; starting from major and scale 0 makes a switch
// to minor visible. Fields not set here, such as rhythm and leap, keep the record's defaults.
ParsedStyle styleOf(const char* family, float bpm = 100.0f)
{
    ParsedStyle style;
    style.family = family;
    style.bpm = bpm;
    style.density = 0.5f;
    style.swing = 0.1f;
    style.isMinor = false;
    style.scaleIndex = 0;
    return style;
}
} // namespace

TEST(MoodRules, darkConfidentAppliesOnlyTheDarkGroup)
{
    // The tempo differs from the helper's 100 and must come back as exactly 140, because outside
    // hip hop the dark group leaves it alone.
    ParsedStyle style = styleOf("trap", 140.0f);
    applyMoodGroups(style, "dark, confident");
    EXPECT_FLOAT_EQ(style.darkness, 0.9f);
    EXPECT_FLOAT_EQ(style.energy, 0.7f);
    EXPECT_EQ(style.scaleIndex, 3);
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.bpm, 140.0f);
}

TEST(MoodRules, hipHopDarkSlowsIntoThePocketWindow)
{
    ParsedStyle style = styleOf("hiphop", 120.0f);
    applyMoodGroups(style, "night drive");
    EXPECT_FLOAT_EQ(style.darkness, 0.82f);
    EXPECT_FLOAT_EQ(style.energy, 0.42f);
    // Density is scaled rather than replaced: 0.5 times 0.72 gives 0.36.
    EXPECT_FLOAT_EQ(style.density, 0.5f * 0.72f);
    EXPECT_EQ(style.scaleIndex, 1);
    // 120 lands exactly on the upper edge of the window. Even after the 0.94 slowdown used for the
    // slower style below it would be 112.8, so only the limit can give 100.
    EXPECT_EQ(style.bpm, 100.0f);

    ParsedStyle horror = styleOf("hiphop", 90.0f);
    applyMoodGroups(horror, "sinister");
    EXPECT_EQ(horror.scaleIndex, 3);
    EXPECT_FLOAT_EQ(horror.energy, 0.55f);
    // 90 times 0.94 is 84.6, already inside the window, so the scaled value stays as it is.
    EXPECT_FLOAT_EQ(horror.bpm, 90.0f * 0.94f);
}

TEST(MoodRules, theFirstMatchingGroupWins)
{
    ParsedStyle happySad = styleOf("pop");
    // Both words have a group of their own. Sad would give darkness 0.75 and a minor scale, so
    // these values show that the happy group was taken and the second word added nothing.
    applyMoodGroups(happySad, "happy but sad");
    EXPECT_FLOAT_EQ(happySad.darkness, 0.2f);
    EXPECT_FLOAT_EQ(happySad.energy, 0.9f);
    EXPECT_FALSE(happySad.isMinor);
    EXPECT_EQ(happySad.scaleIndex, 0);
    EXPECT_FLOAT_EQ(happySad.bpm, 100.0f * 1.03f);

    ParsedStyle hardcore = styleOf("pop");
    applyMoodGroups(hardcore, "hardcore");
    EXPECT_FLOAT_EQ(hardcore.energy, 0.95f);
    EXPECT_FLOAT_EQ(hardcore.density, 0.7f);
    EXPECT_FLOAT_EQ(hardcore.bpm, 100.0f * 1.04f);
}

// The same word gives a different key by family: trap is moved to minor with scale 2, while pop
// goes to major with scale 0.
TEST(MoodRules, confidentTrapStaysMinor)
{
    ParsedStyle trap = styleOf("trap");
    applyMoodGroups(trap, "hype");
    EXPECT_TRUE(trap.isMinor);
    EXPECT_EQ(trap.scaleIndex, 2);

    ParsedStyle pop = styleOf("pop");
    // Set to minor first, so the false below proves that the rule writes the flag and does not
    // just leave the helper's value.
    pop.isMinor = true;
    applyMoodGroups(pop, "hype");
    EXPECT_FALSE(pop.isMinor);
    EXPECT_EQ(pop.scaleIndex, 0);
}

TEST(MoodRules, groupsShapeGrooveAndTempo)
{
    // One row per mood, each run on a fresh pop style. A swing of 0.1, a density of 0.5 or a tempo
    // of 100 means the group left that field as it was. The empty text still sets darkness to 0.5
    // and energy to 0.65, over the record's own 0.65 and 0.7.
    const struct
    {
        const char* emotion;
        float darkness, energy, swing, density, bpm;
        int scale;
        bool minor;
    } cases[] = {
        { "sad", 0.75f, 0.35f, 0.16f, 0.35f, 92.0f, 1, true },
        { "romantic", 0.4f, 0.45f, 0.18f, 0.5f, 94.0f, 2, true },
        { "chill", 0.45f, 0.3f, 0.2f, 0.325f, 90.0f, 2, false },
        { "nostalgic", 0.4f, 0.55f, 0.1f, 0.5f, 100.0f, 6, false },
        { "tense", 0.7f, 0.6f, 0.1f, 0.5f, 100.0f, 4, true },
        { "epic", 0.25f, 0.85f, 0.1f, 0.5f, 100.0f, 0, false },
        { "", 0.5f, 0.65f, 0.1f, 0.5f, 100.0f, 0, false },
    };
    for (const auto& c : cases)
    {
        ParsedStyle style = styleOf("pop");
        applyMoodGroups(style, c.emotion);
        EXPECT_FLOAT_EQ(style.darkness, c.darkness) << c.emotion;
        EXPECT_FLOAT_EQ(style.energy, c.energy) << c.emotion;
        EXPECT_FLOAT_EQ(style.swing, c.swing) << c.emotion;
        EXPECT_FLOAT_EQ(style.density, c.density) << c.emotion;
        EXPECT_FLOAT_EQ(style.bpm, c.bpm) << c.emotion;
        EXPECT_EQ(style.scaleIndex, c.scale) << c.emotion;
        EXPECT_EQ(style.isMinor, c.minor) << c.emotion;
    }
}

// The family is a precondition. Once it is hip hop, either a dark mood or a matching artist is
// enough, and the other text may be empty.
TEST(MoodRules, darkHipHopNeedsTheHipHopFamily)
{
    EXPECT_TRUE(isDarkHipHop("hiphop", "moody", ""));
    EXPECT_TRUE(isDarkHipHop("hiphop", "", "Westside Gunn"));
    EXPECT_FALSE(isDarkHipHop("trap", "moody", "Westside Gunn"));
    EXPECT_FALSE(isDarkHipHop("hiphop", "happy", "Dua Lipa"));
}

TEST(MoodRules, darkPocketPullsAMajorStyleIntoItsWindow)
{
    // Each value starts outside the pocket, so each limit has to act: energy falls from 0.9 to
    // 0.55, tempo from 140 to 100, and darkness rises from 0.2 to 0.72.
    ParsedStyle style = styleOf("pop", 140.0f);
    style.energy = 0.9f;
    style.swing = 0.3f;
    style.density = 0.9f;
    style.darkness = 0.2f;
    style.leap = 0.6f;
    applyDarkPocket(style);
    EXPECT_TRUE(style.darkPocket);
    EXPECT_EQ(style.family, "hiphop");
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.scaleIndex, 1);
    EXPECT_EQ(style.scaleName, "Natural Minor");
    EXPECT_FLOAT_EQ(style.energy, 0.55f);
    EXPECT_EQ(style.bpm, 100.0f);
    EXPECT_FLOAT_EQ(style.swing, 0.22f);
    EXPECT_FLOAT_EQ(style.density, 0.52f);
    EXPECT_FLOAT_EQ(style.darkness, 0.72f);
    EXPECT_FLOAT_EQ(style.leap, 0.36f);
    EXPECT_TRUE(style.hookRepeat);
    EXPECT_EQ(style.rhythm, 2);
    EXPECT_EQ(style.contour, 3);

    // A scale that already suits the pocket is kept and only gets its name. Rhythm 0 is a real
    // choice and stays, whereas the unset -1 in the style above was replaced by 2.
    ParsedStyle pentatonic = styleOf("hiphop");
    pentatonic.scaleIndex = 5;
    pentatonic.rhythm = 0;
    applyDarkPocket(pentatonic);
    EXPECT_EQ(pentatonic.scaleName, "Minor Pentatonic");
    EXPECT_EQ(pentatonic.rhythm, 0);
}
