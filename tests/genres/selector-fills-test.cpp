#include "genres/selector-combos.h"

#include <gtest/gtest.h>

TEST(SelectorFills, genreSelectorListsTwentyOneItemsAndPicksTheMatch)
{
    const auto empty = genreSelectorFill("");
    ASSERT_EQ(empty.items.size(), 21u);
    EXPECT_EQ(empty.items.front().label, "Hip Hop/Trap/Rap");
    EXPECT_EQ(empty.items[1].label, "Boom-Bap");
    EXPECT_EQ(empty.items.back().label, "Dancehall");
    EXPECT_EQ(empty.items.back().itemId, 21);
    int hipHopLabels = 0;
    for (const auto& item : empty.items)
        hipHopLabels += item.label == "Hip Hop/Trap/Rap" ? 1 : 0;
    EXPECT_EQ(hipHopLabels, 1);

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

namespace
{
struct ChangeCounter : juce::ComboBox::Listener
{
    int changes = 0;
    void comboBoxChanged(juce::ComboBox*) override { ++changes; }
};
} // namespace

TEST(SelectorCombos, fillingTwiceGivesTheSameChoiceWithoutNotifications)
{
    juce::ComboBox genre, mood;
    ChangeCounter counter;
    genre.addListener(&counter);
    mood.addListener(&counter);
    bool changedCallback = false;
    genre.onChange = [&] { changedCallback = true; };

    for (int pass = 0; pass < 2; ++pass)
    {
        fillGenreCombo(genre, "R&B");
        EXPECT_EQ(genre.getNumItems(), 21);
        EXPECT_EQ(genre.getSelectedId(), 4);
        EXPECT_EQ(genre.getText(), "R&B");
        EXPECT_TRUE(genre.isTextEditable());

        fillMoodCombo(mood, "dark, confident");
        EXPECT_EQ(mood.getNumItems(), 17);
        EXPECT_EQ(mood.getSelectedId(), 0);
        EXPECT_EQ(mood.getText(), "dark, confident");
    }
    fillGenreCombo(genre, "dubstep");
    EXPECT_EQ(genre.getSelectedId(), 0);
    EXPECT_EQ(genre.getText(), "dubstep");

    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_FALSE(changedCallback);
    genre.removeListener(&counter);
    mood.removeListener(&counter);
}
