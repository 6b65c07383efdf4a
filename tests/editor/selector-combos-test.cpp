/*
 * Fills the genre and mood boxes repeatedly and checks their ids and texts, while a listener and
 * an onChange callback record any notification.
 */
#include "editor/selector-combos.h"

#include <gtest/gtest.h>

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
        // Id 0 means that the text matches no listed item; the editable box still shows it, as
        // with "dubstep" below.
        EXPECT_EQ(mood.getSelectedId(), 0);
        EXPECT_EQ(mood.getText(), "dark, confident");
    }
    fillGenreCombo(genre, "dubstep");
    EXPECT_EQ(genre.getSelectedId(), 0);
    EXPECT_EQ(genre.getText(), "dubstep");

    // A ComboBox can deliver its change messages asynchronously, so the counter proves nothing
    // until the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_FALSE(changedCallback);
    genre.removeListener(&counter);
    mood.removeListener(&counter);
}
