/*
 * Steps through a list of takes that differ in tempo and label, so the tempo tells which take the
 * song was restored from. The fixture starts each test with an empty list, pushTakes fills it, and
 * the tests press buttons or keys and compare currentTake and the songEdits counter with their
 * values before. An unchanged counter means that the song was left alone, which the position by
 * itself would not show.
 */
#include "editor/project-window-fixture.h"

// HISTORY, UNDO and REDO walk the processor's takes of composed songs.
namespace
{
class HistoryNavigation : public projectwindow::ProjectWindow
{
protected:
    // The base class goes first because it provides the studio used here. Emptying the list and
    // setting currentTake to -1 makes the first pushed take number 0.
    void SetUp() override
    {
        ProjectWindow::SetUp();
        studio->takes.clear();
        studio->currentTake = -1;
    }

    // The flag and playback are reset while the studio is still in use, before the base class
    // takes things down.
    void TearDown() override
    {
        studio->neuralEngine.takeReady = false;
        studio->setPlaying(false);
        ProjectWindow::TearDown();
    }

    /** One take per tempo, labelled "take <bpm>"; the last becomes current. */
    void pushTakes(std::initializer_list<int> tempos)
    {
        for (const int bpm : tempos)
        {
            // The tempo has to be set before the push, since the take records the song as it is at
            // that moment.
            studio->editSong([bpm](Arrangement& song) { song.bpm = bpm; });
            studio->pushTake("take " + juce::String(bpm));
        }
        // The takes went straight to the processor, so the window has to be told to refresh its
        // buttons.
        window->updateHistoryButton();
    }

    juce::uint64 songEdits() const
    {
        const juce::ScopedLock hold(studio->stateLock);
        return studio->songEdits;
    }
};
} // namespace

TEST_F(HistoryNavigation, theButtonsStepThroughTheTakesAndDoNothingAtTheEnds)
{
    pushTakes({ 101, 102, 103 });
    ASSERT_EQ(studio->currentTake, 2);

    struct Step
    {
        juce::TextButton VeltorTromzEditor::*button;
        int takeAfter;
        bool restores;
    };
    // The walk starts at take 2, the newest. HISTORY steps back one take just as UNDO does, and
    // the steps marked false press against an end, where the song must not be edited.
    const Step steps[] {
        { &VeltorTromzEditor::redoButton, 2, false },   { &VeltorTromzEditor::undoButton, 1, true },
        { &VeltorTromzEditor::historyButton, 0, true }, { &VeltorTromzEditor::undoButton, 0, false },
        { &VeltorTromzEditor::historyButton, 0, false }, { &VeltorTromzEditor::redoButton, 1, true },
        { &VeltorTromzEditor::redoButton, 2, true },    { &VeltorTromzEditor::redoButton, 2, false },
    };
    for (size_t index = 0; index < std::size(steps); ++index)
    {
        SCOPED_TRACE(index);
        const auto editsBefore = songEdits();
        (window.get()->*(steps[index].button)).onClick();
        EXPECT_EQ(studio->currentTake, steps[index].takeAfter);
        EXPECT_EQ(songEdits() != editsBefore, steps[index].restores);
        // Tempos start at 101, so take 1 must bring back 102.
        EXPECT_EQ(studio->copyArrangement().bpm, 101 + steps[index].takeAfter);
        EXPECT_EQ(window->undoButton.isEnabled(), steps[index].takeAfter > 0);
        EXPECT_EQ(window->redoButton.isEnabled(), steps[index].takeAfter < 2);
        // With several takes HISTORY stays enabled even at the oldest one, where pressing it does
        // nothing.
        EXPECT_TRUE(window->historyButton.isEnabled());
        EXPECT_EQ(window->historyButton.getButtonText(), "HISTORY 3");
    }
}

TEST_F(HistoryNavigation, withOneTakeTheButtonsAreOffAndChangeNothing)
{
    pushTakes({ 111 });
    EXPECT_FALSE(window->undoButton.isEnabled());
    EXPECT_FALSE(window->redoButton.isEnabled());
    EXPECT_FALSE(window->historyButton.isEnabled());
    const auto editsBefore = songEdits();
    // Calling onClick directly gets past the disabled state, so the handlers themselves have to
    // leave the song alone.
    for (auto* button : { &window->undoButton, &window->redoButton, &window->historyButton })
        button->onClick();
    EXPECT_EQ(studio->currentTake, 0);
    EXPECT_EQ(songEdits(), editsBefore);
}

TEST_F(HistoryNavigation, aNeuralTakeLeavesTheHistoryWhereItIs)
{
    pushTakes({ 121, 122, 123 });
    // The middle take leaves room both ways, so a step in either direction would show.
    studio->currentTake = 1;
    studio->neuralEngine.takeReady = true;
    const auto editsBefore = songEdits();
    for (auto* button : { &window->undoButton, &window->redoButton, &window->historyButton })
        button->onClick();
    const auto command = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    // The shortcuts are tried as well as the buttons, because a neural take has to hold back both
    // ways in.
    window->keyPressed(juce::KeyPress('z', command, 0));
    window->keyPressed(juce::KeyPress('y', command, 0));
    EXPECT_EQ(studio->currentTake, 1);
    EXPECT_EQ(songEdits(), editsBefore);
}

TEST_F(HistoryNavigation, steppingBackStopsPlaybackAndShowsTheRestoredTakesLabel)
{
    pushTakes({ 131, 132 });
    studio->setPlaying(true);
    window->historyButton.onClick();
    EXPECT_FALSE(studio->playing.load());
    // The label is read after a tick, which must keep or bring up the history text. The tooltip
    // counts from one, so take 0 of two reads "(1/2)".
    window->timerCallback();
    EXPECT_EQ(status(), "History: take 131");
    EXPECT_EQ(window->historyButton.getTooltip(), "take 131  (1/2)");
}
