/*
 * Checks how a preset is chosen from genre, role and seed. presetForRole applies genre rules first
 * and otherwise picks by seed among the rows of the role, while pickCategoryPreset scores the
 * candidates of a category by sound class, seed jitter, exclusions and a tape bonus. Both return a
 * pointer to a catalogue row, with "808-long" when nothing fits. The choice depends on the
 * arguments alone, so a song keeps its sounds when it is built again.
 */
#include "song/listening-switches.h"
#include "sounds/preset-catalogue.h"
#include "sounds/preset-choice.h"

#include <gtest/gtest.h>

namespace
{
// Returns the id as a string, so that comparisons are by text and not by pointer.
juce::String roleId(const char* genre, const char* role, int seed, bool darkPocket = false, ListeningSwitches switches = {})
{
    return presetForRole(genre, role, seed, darkPocket, switches)->id;
}
} // namespace

TEST(PresetChoice, genreRulesAndSeedsPickThePreset)
{
    // Neighbouring rows often differ in the seed alone, which pins both sides of a rule: pop bass
    // is round at seed 9 and finger at 10. Hiphop keeps "808-short" for both seeds tried. The last
    // two rows use roles without a match and get "808-long".
    const struct
    {
        const char* genre;
        const char* role;
        int seed;
        const char* id;
    } cases[] = {
        { "trap", "808", 12, "808-dirty" },
        { "trap", "808", 10, "bass-808-growl" },
        { "trap", "808", 7, "808-long" },
        { "drill", "808", 7, "808-slide" },
        { "hiphop", "808", 7, "808-short" },
        { "hiphop", "808", 10, "808-short" },
        { "boombap", "808", 10, "bass-808-growl" },
        { "boombap", "808", 9, "808-dirty" },
        { "boombap", "808", 7, "808-long" },
        { "ukdrill", "808", 1, "bass-808-growl" },
        { "ukdrill", "808", 12, "bass-808-growl" },
        { "ukdrill", "bass", 5, "bass-reese" },
        { "ukdrill", "bass", 6, "bass-afro" },
        { "rnb", "piano", 4, "ep-rnb-silk" },
        { "rnb", "piano", 7, "ep-warm-glow" },
        { "rnb", "piano", 9, "ep-velvet" },
        { "amapiano", "bass", 3, "bass-log" },
        { "dancehall", "bass", 3, "bass-afro" },
        { "pop", "bass", 9, "bass-round" },
        { "pop", "bass", 10, "bass-finger" },
        { "country", "guitar", 42, "gtr-nylon" },
        { "country", "guitar", 61, "gtr-electric" },
        { "country", "counter", 3, "ctr-guitar" },
        { "dnb", "bass", 1, "bass-reese" },
        { "house", "bass", 1, "bass-moog" },
        { "trap", "lead", 4, "pluck-trap-crystal" },
        { "trap", "lead", 3, "pluck-trap-wire" },
        { "trap", "lead", 5, "mel-pluck" },
        { "drill", "lead", 4, "pluck-dark-mute" },
        { "drill", "piano", 1, "keys-drill-ice" },
        { "trap", "bells", 1, "bell-trap-chime" },
        { "drill", "pad", 1, "texture-drill-fog" },
        { "trap", "pad", 1, "pad-trap-haze" },
        { "boombap", "piano", 2, "keys-chop" },
        { "boombap", "piano", 1, "ep-velvet" },
        { "rnb", "pad", 1, "pad-rnb-velvet" },
        { "funk", "guitar", 1, "gtr-electric" },
        { "trap", "keys", 1, "808-long" },
        { "trap", "winds", 1, "808-long" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(roleId(c.genre, c.role, c.seed), c.id) << c.genre << " " << c.role << " " << c.seed;
}

TEST(PresetChoice, hipHopFollowsTheDarkPocketAndThePhaseASwitch)
{
    // The switch is set explicitly in both halves, so the test does not depend on its default. At
    // seed 4 outside the dark pocket the piano is "ep-warm-glow" with it on and "pno-grand" with
    // it off. At seed 3 with it on, the pocket decides between "pno-rhodes" and "ep-velvet".
    ListeningSwitches phaseA;
    phaseA.hipHopPhaseA = true;
    EXPECT_EQ(roleId("hiphop", "lead", 2, true, phaseA), "mel-tape");
    EXPECT_EQ(roleId("hiphop", "piano", 3, true, phaseA), "pno-rhodes");
    EXPECT_EQ(roleId("hiphop", "piano", 4, false, phaseA), "ep-warm-glow");
    EXPECT_EQ(roleId("hiphop", "piano", 3, false, phaseA), "ep-velvet");
    EXPECT_EQ(roleId("hiphop", "piano", 5, false, phaseA), "keys-soft-dusk");
    EXPECT_EQ(roleId("hiphop", "pad", 1, true, phaseA), "pad-dark");

    ListeningSwitches phaseOff;
    phaseOff.hipHopPhaseA = false;
    EXPECT_EQ(roleId("hiphop", "piano", 4, false, phaseOff), "pno-grand");
    EXPECT_EQ(roleId("hiphop", "lead", 2, false, phaseOff), "mel-pluck");
    EXPECT_EQ(roleId("hiphop", "lead", 3, false, phaseOff), "mel-tape");
}

// Compares pointers, so both calls must return the very same row. Any hidden random state or
// counter would break this.
TEST(PresetChoice, theSameArgumentsAlwaysGiveTheSameRow)
{
    for (int seed = 0; seed < 50; ++seed)
        for (const char* genre : { "trap", "edm", "soul", "", "jazz" })
            for (const char* role : { "piano", "guitar", "lead", "pad", "bass", "arp" })
                EXPECT_EQ(presetForRole(genre, role, seed, false, {}), presetForRole(genre, role, seed, false, {}));
}

// Soul guitar and strings without a genre are left to the seed. Over 200 seeds the pick may vary
// but must not leave the category.
TEST(PresetChoice, theFallbackStaysInsideTheRolesRows)
{
    for (int seed = 0; seed < 200; ++seed)
    {
        EXPECT_STREQ(presetForRole("soul", "guitar", seed, false, {})->category, "guitar");
        EXPECT_STREQ(presetForRole("", "strings", seed, false, {})->category, "strings");
    }
}

TEST(PresetChoice, soundClassesComeFromIdCategoryAndVoice)
{
    // The id prefix alone does not settle the class: "keys-atm" is a pad, "keys-chop" a sample and
    // "keys-dark-uk" plain keys. Likewise "mel-pluck" is a pluck, but "arp-pluck" counts as a
    // lead.
    const struct
    {
        const char* id;
        const char* soundClass;
    } cases[] = {
        { "pno-rhodes", "ep" },     { "ep-velvet", "ep" },       { "organ-rnb-swell", "organ" }, { "bell-glass", "bell" },
        { "mel-bell", "bell" },     { "mallet-soft", "bell" },   { "perc-melodic", "bell" },   { "gtr-muted", "guitar" },
        { "ctr-guitar", "guitar" }, { "pad-dark", "pad" },       { "texture-grain", "texture" }, { "texture-drill-fog", "texture" },
        { "keys-atm", "pad" },      { "str-pizz", "strings" },   { "keys-chop", "sample" },      { "keys-dark-uk", "keys" },
        { "pno-grand", "piano" },   { "arp-pluck", "lead" },     { "ctr-pluck", "texture" },     { "mel-pluck", "pluck" },
        { "mel-tape", "ambient" },  { "mel-saw", "lead" },       { "bass-finger", "bass" },      { "808-long", "808" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetSoundClass(*findPresetRecord(c.id)), c.soundClass) << c.id;
}

TEST(PresetChoice, categoryPickScoresClassJitterExclusionAndTape)
{
    // In the calls below, the arguments after the category are the preferred class, the seed, the
    // tape flag, the excluded ids and how many of them count.
    const juce::StringArray none;
    // Trap pads in table order jitter 0, 3, 6, 2, 5, 1, 4 at seed 0: the third row wins.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "", 0, false, none, 0)->id, "keys-atm");
    // Another seed shifts the jitter, so another row comes out on top.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "", 3, false, none, 0)->id, "pad-dark");
    // texture-grain is of class "texture", so a "pad" preference gives it nothing.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "texture", 0, false, none, 0)->id, "texture-grain");
    // A "pad" preference changes nothing at the top, because "keys-atm" is itself of class "pad"
    // and keeps its lead in jitter.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "pad", 0, false, none, 0)->id, "keys-atm");

    const juce::StringArray used { "keys-atm", "pad-dark" };
    // With both earlier winners excluded, the next best row is taken.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "pad", 0, false, used, 2)->id, "pad-trap-haze");
    // Only the first excludedCount ids count.
    EXPECT_STREQ(pickCategoryPreset("trap", "pad", "pad", 0, false, used, 0)->id, "keys-atm");

    // An excluded id still wins when every candidate is excluded.
    const juce::StringArray allLeads { "mel-tape", "pluck-warm-silk" };
    EXPECT_STREQ(pickCategoryPreset("boombap", "lead", "", 0, false, allLeads, 2)->id, "pluck-warm-silk");

    // The tape bonus lifts a tape row over its jitter.
    EXPECT_STREQ(pickCategoryPreset("hiphop", "lead", "", 0, true, none, 0)->id, "mel-tape");
    // A category without any rows still gives a row, not null.
    EXPECT_STREQ(pickCategoryPreset("trap", "winds", "", 0, false, none, 0)->id, "808-long");
}

// The test is an exact match. "ukdrill" is not part of the group, so a rule meant for it as well
// has to name it separately.
TEST(PresetChoice, genreTests)
{
    EXPECT_TRUE(isTrapDrillPhonk("phonk"));
    EXPECT_FALSE(isTrapDrillPhonk("Trap"));
    EXPECT_FALSE(isTrapDrillPhonk("ukdrill"));
}
