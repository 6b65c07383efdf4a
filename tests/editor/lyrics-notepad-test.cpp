#include "editor/lyrics-notepad.h"
#include "editor/project-window-fixture.h"

#include "support/host-display.h"
#include "support/sandbox.h"

// LYRICS's notepad over the window: what it shows and where every change of its text goes.
namespace
{
class LyricsNotepad : public projectwindow::ProjectWindow
{
protected:
    void SetUp() override
    {
        // The notepad is a window of its own on a display without a window manager.
        testdisplay::ignoreXErrorsAsAnApplicationWould();
        ProjectWindow::SetUp();
        studio->takes.clear();
        studio->currentTake = -1;
        setLyrics({});
    }

    void TearDown() override
    {
        studio->neuralEngine.takeReady = false;
        if (auto* open = notepad())
            open->exitModalState(0);
        deliverPostedMessages();
        ProjectWindow::TearDown();
    }

    static void setLyrics(const juce::String& text)
    {
        const juce::ScopedLock hold(studio->stateLock);
        studio->lyrics = text;
    }

    static juce::String lyrics()
    {
        const juce::ScopedLock hold(studio->stateLock);
        return studio->lyrics;
    }

    /** Runs every message posted so far: the text box reports its changes by message. */
    static void deliverPostedMessages()
    {
        auto delivered = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([delivered] { *delivered = true; });
        ASSERT_TRUE(processortest::pumpUntil([&] { return *delivered; }));
    }

    static juce::DialogWindow* notepad()
    {
        return dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
    }

    static juce::TextEditor* textBox()
    {
        auto* open = notepad();
        return open != nullptr ? dynamic_cast<juce::TextEditor*>(open->getContentComponent()) : nullptr;
    }

    /** Replaces the text as typing does, and lets the box report it. */
    static void type(const juce::String& text)
    {
        auto* box = textBox();
        ASSERT_NE(box, nullptr);
        box->selectAll();
        box->insertTextAtCaret(text);
        deliverPostedMessages();
    }

    /** Offers a key to a component and then to each of its parents until one takes it, as
        the window system's key press reaches the focused component. */
    static bool pressAsTheDisplayDelivers(juce::Component& focused, const juce::KeyPress& key)
    {
        for (auto* target = &focused; target != nullptr; target = target->getParentComponent())
            if (target->keyPressed(key))
                return true;
        return false;
    }

    void pushTake(int bpm, const juce::String& takeLyrics)
    {
        setLyrics(takeLyrics);
        studio->editSong([bpm](Arrangement& song) { song.bpm = bpm; });
        studio->pushTake({});
        window->updateHistoryButton();
    }
};
} // namespace

TEST(LyricsNotepadBox, isSizedForTheWindowToTakeItsSizeFrom)
{
    // The window gives its content this size; a display's frame may change it afterwards.
    const auto box = lyricsnotepad::makeTextBox("words");
    EXPECT_EQ(box->getWidth(), 620);
    EXPECT_EQ(box->getHeight(), 360);
    EXPECT_EQ(box->getText(), "words");
}

TEST_F(LyricsNotepad, opensModalOverTheWindowWithTheLyricsAndItsTitleSizeAndHint)
{
    setLyrics("first bar\nsecond bar");
    window->lyricsButton.onClick();
    auto* open = notepad();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getName(), juce::String::fromUTF8("Lyrics notepad \xe2\x80\x94 close, then SAVE beat & lyrics"));
    EXPECT_EQ(open->getBackgroundColour(), juce::Colour(0xff1b1b21));
    EXPECT_TRUE(open->isUsingNativeTitleBar());
    EXPECT_TRUE(open->isResizable());
    for (auto* child : open->getChildren())
        EXPECT_EQ(dynamic_cast<juce::ResizableCornerComponent*>(child), nullptr);
    EXPECT_TRUE(window->isCurrentlyBlockedByAnotherModalComponent());

    auto* box = textBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), "first bar\nsecond bar");
    EXPECT_TRUE(box->isMultiLine());
    EXPECT_TRUE(box->getReturnKeyStartsNewLine());
    EXPECT_EQ(box->getTextToShowWhenEmpty(), "Write your lyrics here...");
    EXPECT_EQ(box->getName(), "");
    // Whenever the window takes the keyboard focus, the box gets it, so typing needs no click.
    EXPECT_FALSE(open->getWantsKeyboardFocus());
    EXPECT_EQ(open->createKeyboardFocusTraverser()->getDefaultComponent(open), box);

    // Escape typed into the box, which holds the focus, closes the window, which deletes
    // itself; opening again shows the same text.
    juce::Component::SafePointer<juce::DialogWindow> closed(open);
    EXPECT_TRUE(pressAsTheDisplayDelivers(*box, juce::KeyPress(juce::KeyPress::escapeKey)));
    deliverPostedMessages();
    EXPECT_EQ(closed.getComponent(), nullptr);
    EXPECT_EQ(lyrics(), "first bar\nsecond bar");
    window->onLyrics();
    ASSERT_NE(textBox(), nullptr);
    EXPECT_EQ(textBox()->getText(), "first bar\nsecond bar");
}

TEST_F(LyricsNotepad, returnTypedIntoTheBoxStartsALineAndLeavesTheNotepadOpen)
{
    setLyrics("first bar");
    window->onLyrics();
    auto* box = textBox();
    ASSERT_NE(box, nullptr);
    box->moveCaretToEnd();
    EXPECT_TRUE(pressAsTheDisplayDelivers(*box, juce::KeyPress(juce::KeyPress::returnKey)));
    deliverPostedMessages();
    EXPECT_NE(notepad(), nullptr);
    EXPECT_EQ(lyrics(), "first bar\n");
}

TEST_F(LyricsNotepad, typingFollowsTheCurrentTakeSoUndoAndRedoBringBackEachTakesLyrics)
{
    pushTake(141, "verse one");
    pushTake(142, "verse two");
    window->onLyrics();
    type("verse two, rewritten");
    EXPECT_EQ(lyrics(), "verse two, rewritten");
    EXPECT_EQ(studio->takes[1].lyrics, "verse two, rewritten");
    EXPECT_EQ(studio->takes[0].lyrics, "verse one");
    type("");
    EXPECT_EQ(lyrics(), "");
    EXPECT_EQ(textBox()->getTextToShowWhenEmpty(), "Write your lyrics here...");
    type("verse two, final");
    notepad()->exitModalState(0);
    deliverPostedMessages();

    window->undoButton.onClick();
    EXPECT_EQ(lyrics(), "verse one");
    window->redoButton.onClick();
    EXPECT_EQ(lyrics(), "verse two, final");

    const auto folder = sandbox::freshFolder("lyrics-saved").getChildFile("Song");
    window->onProjectSaveChosen(folder);
    const auto document = juce::ValueTree::fromXml(folder.getChildFile("project.xml").loadFileAsString());
    EXPECT_EQ(document.getProperty("lyrics").toString(), "verse two, final");
}

TEST_F(LyricsNotepad, withANeuralTakeTypingChangesTheLyricsButNoTake)
{
    pushTake(151, "composed words");
    studio->neuralEngine.takeReady = true;
    window->onLyrics();
    type("words over the take");
    EXPECT_EQ(lyrics(), "words over the take");
    EXPECT_EQ(studio->takes[0].lyrics, "composed words");
}

TEST_F(LyricsNotepad, aNotepadLeftOpenByAClosedWindowStoresNothing)
{
    setLyrics("kept");
    window->onLyrics();
    window.reset();
    type("typed after the window closed");
    EXPECT_EQ(lyrics(), "kept");
}
