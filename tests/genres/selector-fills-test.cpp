/*
 * Checks what the genre and mood selectors show for a given text. A match yields a one-based item
 * id and no free text; anything else yields id 0 and the text unchanged.
 */
#include "genres/selector-fills.h"

#include <gtest/gtest.h>

TEST(SelectorFills, genreSelectorListsTwentyOneItemsAndPicksTheMatch)
{
    const auto empty = genreSelectorFill("");
    ASSERT_EQ(empty.items.size(), 21u);
    EXPECT_EQ(empty.items.front().label, "Hip Hop/Trap/Rap");
    EXPECT_EQ(empty.items[1].label, "Boom-Bap");
    EXPECT_EQ(empty.items.back().label, "Dancehall");
    EXPECT_EQ(empty.items.back().itemId, 21);
    // Trap and hiphop both lead to item 1, so their shared label must be listed once, not once per
    // genre.
    int hipHopLabels = 0;
    for (const auto& item : empty.items)
        hipHopLabels += item.label == "Hip Hop/Trap/Rap" ? 1 : 0;
    EXPECT_EQ(hipHopLabels, 1);

    // Empty text picks the first item, but three spaces count as unmatched text and are kept as
    // typed.
    const std::pair<const char*, int> cases[] = {
        { "", 1 },        { "trap", 1 },       { "Trap", 1 },  { "Hip Hop/Trap/Rap", 1 }, { "hiphop", 1 },
        { "hip-hop", 1 }, { "R&B", 4 },        { "rnb", 4 },   { "drum and bass", 20 },   { "uk drill", 3 },
        { "Lo-Fi", 14 },  { "Jersey Club", 18 }, { "dubstep", 0 }, { "   ", 0 },
    };
    for (const auto& [text, id] : cases)
    {
        const auto fill = genreSelectorFill(text);
        EXPECT_EQ(fill.selectedId, id) << text;
        EXPECT_EQ(fill.freeText, id == 0 ? juce::String(text) : juce::String()) << text;
    }
}

TEST(SelectorFills, moodSelectorPicksAListedMoodOrKeepsTheText)
{
    const auto fill = moodSelectorFill("");
    ASSERT_EQ(fill.items.size(), 17u);
    EXPECT_EQ(fill.items.back().label, "Melodic");
    EXPECT_EQ(fill.items.back().itemId, 17);

    // Case and outer spaces are ignored, yet a list such as "dark, confident" is not split: it
    // stays whole as free text.
    const std::pair<const char*, int> cases[] = {
        { "", 1 }, { "  HYPE ", 6 }, { "melancholy", 8 }, { "Dark", 1 }, { "dark, confident", 0 }, { "evil", 0 },
    };
    for (const auto& [text, id] : cases)
    {
        const auto mood = moodSelectorFill(text);
        EXPECT_EQ(mood.selectedId, id) << text;
        EXPECT_EQ(mood.freeText, id == 0 ? juce::String(text) : juce::String()) << text;
    }
}
