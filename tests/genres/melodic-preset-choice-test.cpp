/*
 * Checks that pickMelodicPreset gives a repeatable preset id for a genre, role, family and seed,
 * and avoids ids already in use.
 */
#include "genres/melodic-preset-choice.h"

#include <gtest/gtest.h>

TEST(MelodicPresetChoice, drillKeysLeadPicksTheDarkUkKeys)
{
    for (int seed : { 0, 1, 7, 41, 1000, -5 })
        EXPECT_EQ(pickMelodicPreset("drill", Lead, "keys", seed, {}, 0, 0.28f), "keys-dark-uk") << seed;
}

TEST(MelodicPresetChoice, genresWithOneRowOrNone)
{
    for (int seed : { 0, 3, 99 })
        for (auto role : { Lead, Bed, Texture, Accent })
        {
            EXPECT_EQ(pickMelodicPreset("Country", role, "pad", seed, {}, 0, 0.9f), "gtr-nylon");
            EXPECT_EQ(pickMelodicPreset("house", role, "", seed, {}, 0, 0.1f), "mel-bell");
            // Generic has no preset to offer and returns an empty string, which callers must be
            // ready for.
            EXPECT_EQ(pickMelodicPreset("generic", role, "keys", seed, {}, 0, 0.5f), "");
        }
}

TEST(MelodicPresetChoice, inUseIdsLoseAndOnlyTheCountedOnesCount)
{
    const juce::StringArray used { "keys-dark-uk" };
    EXPECT_NE(pickMelodicPreset("drill", Lead, "keys", 1, used, 1, 0.28f), "keys-dark-uk");
    // The count limits how much of the list is read: with 0, the listed id does not block the
    // pick.
    EXPECT_EQ(pickMelodicPreset("drill", Lead, "keys", 1, used, 0, 0.28f), "keys-dark-uk");
}

TEST(MelodicPresetChoice, sameArgumentsSameId)
{
    EXPECT_EQ(pickMelodicPreset("trap", CounterMelody, "bell", 17, { "mel-bell" }, 1, 0.3f),
              pickMelodicPreset("trap", CounterMelody, "bell", 17, { "mel-bell" }, 1, 0.3f));
}
