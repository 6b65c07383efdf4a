/*
 * Checks the fixed table of drum kit styles: its size, the uniqueness of its ids, sample values
 * from three rows, and lookup by id with and without a default.
 */
#include "sounds/kit-styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(KitStyles, holdsTwentyFiveUniqueRowsThatFindThemselves)
{
    ASSERT_EQ(kitStyles().size(), 25u);
    std::set<std::string> ids;
    for (const auto& style : kitStyles())
    {
        // The insert reports false for an id that is already in the set, which exposes duplicates.
        EXPECT_TRUE(ids.insert(style.id).second) << style.id;
        EXPECT_TRUE(std::string(style.era) == "Modern" || std::string(style.era) == "Retro") << style.id;
        // Compares addresses, so the lookup must return the table's own row and not a copy.
        EXPECT_EQ(findKitStyle(style.id), &style);
        EXPECT_GT(style.kickFreq, 0.0f);
    }
    EXPECT_STREQ(kitStyles().front().id, "trap-modern");
    EXPECT_STREQ(kitStyles().back().id, "gospel-retro");
}

TEST(KitStyles, rowsCarryTheirNamesGenresAndDrumSettings)
{
    const KitStyle* retro909 = findKitStyle("house-retro");
    ASSERT_NE(retro909, nullptr);
    EXPECT_STREQ(retro909->name, "House Retro 909");
    EXPECT_STREQ(retro909->era, "Retro");
    EXPECT_FLOAT_EQ(retro909->kickClick, 0.6f);

    const KitStyle* country = findKitStyle("country-kit");
    ASSERT_NE(country, nullptr);
    EXPECT_STREQ(country->genres, "country|folk|americana");
    EXPECT_FLOAT_EQ(country->percFreq, 520.0f);

    const KitStyle* lofi = findKitStyle("lofi-retro");
    ASSERT_NE(lofi, nullptr);
    EXPECT_FLOAT_EQ(lofi->kickDrive, 0.9f);
    EXPECT_FLOAT_EQ(lofi->snareDecay, 0.36f);
    EXPECT_FLOAT_EQ(lofi->hatLevel, 0.18f);
}

TEST(KitStyles, unknownIdsFindNothingAndDefaultToTrapModern)
{
    // Ids are matched with their case; a wrong case finds nothing.
    EXPECT_EQ(findKitStyle("Trap-Modern"), nullptr);
    EXPECT_EQ(findKitStyle(""), nullptr);
    // The default is the row that also stands first in the table.
    EXPECT_STREQ(kitStyleOrDefault("nope").id, "trap-modern");
    EXPECT_STREQ(kitStyleOrDefault("jersey").name, "Jersey Club");
}
