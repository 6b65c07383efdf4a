/*
 * Drives the real editor over a real processor and checks both sides: what the window shows and
 * what reaches the studio. The processor is shared by the suite because composing its song is done
 * once, while each test gets a fresh window. Takes, tempo and playback state therefore carry over
 * from one test to the next, so tests compare with the values they found or put back what they
 * changed. Key presses go straight to the window, except where the path through keyboard focus is
 * itself under test.
 */
#include "editor/veltor-tromz-editor.h"

#include "account-ui/ad-fixtures.h"
#include "support/host-display.h"

#include <gtest/gtest.h>

#include <set>

// The window over the studio's real processor, which composes the default song once for the
// whole suite.
namespace
{
// Owns the window for one test and the processor for the suite. The window refers to the
// processor, so it must be gone before the suite's teardown releases the studio.
class MainWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override { window = std::make_unique<VeltorTromzEditor>(*studio); }
    // Resetting an already empty pointer does nothing, so a test may close the window itself.
    void TearDown() override { window.reset(); }

    // Builds a shortcut with JUCE's command modifier, which is Ctrl on Linux. The text character
    // is 0, so the press carries no typed text.
    static juce::KeyPress command(int key, bool shift = false)
    {
        int modifiers = juce::ModifierKeys::commandModifier;
        if (shift)
            modifiers |= juce::ModifierKeys::shiftModifier;
        return juce::KeyPress(key, juce::ModifierKeys(modifiers), 0);
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
};
} // namespace

TEST_F(MainWindow, opensAt1040By760WithOnlyThePanelsTheOverlayAndThePageAsItsLayers)
{
    EXPECT_EQ(window->getWidth(), 1040);
    EXPECT_EQ(window->getHeight(), 760);
    // Compared as a set, so the stacking order of the layers is not part of this check. A control
    // added directly to the window instead of to the scrolled page would make it fail.
    const std::set<juce::Component*> expected { &window->masterMixPanel, &window->stemMixPanel, &window->loginOverlay,
                                                &window->viewport };
    const auto& children = window->getChildren();
    EXPECT_EQ(std::set<juce::Component*>(children.begin(), children.end()), expected);
    EXPECT_EQ(window->genreBox.getParentComponent(), &window->content);
    EXPECT_EQ(window->tooltipWindow.getParentComponent(), &window->content);
    EXPECT_FALSE(window->masterMixPanel.isVisible());
    EXPECT_FALSE(window->stemMixPanel.isVisible());
    EXPECT_TRUE(window->loginOverlay.isVisible()) << "nobody is signed in";

    const auto* limits = window->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 720);
    EXPECT_EQ(limits->getMinimumHeight(), 480);
    EXPECT_EQ(limits->getMaximumWidth(), 1800);
    EXPECT_EQ(limits->getMaximumHeight(), 1400);
}

TEST_F(MainWindow, laysTheControlsTheTimelineAndTheFirstLaneOnThePage)
{
    // Bounds are relative to the parent, here the scrolled content, so they match the layout's
    // numbers for a 1040 by 760 window whatever the scroll position.
    EXPECT_EQ(window->genreBox.getBounds(), juce::Rectangle<int>(28, 170, 318, 36));
    EXPECT_EQ(window->referenceBox.getBounds(), juce::Rectangle<int>(684, 170, 328, 36));
    EXPECT_EQ(window->generateButton.getBounds(), juce::Rectangle<int>(28, 216, 120, 36));
    EXPECT_EQ(window->statusLabel.getBounds(), juce::Rectangle<int>(476, 216, 536, 36));
    EXPECT_EQ(window->scanPluginsButton.getBounds(), juce::Rectangle<int>(877, 330, 135, 28));
    EXPECT_EQ(window->adBanner.getBounds(), juce::Rectangle<int>(16, 372, 1008, 120));
    EXPECT_EQ(window->timeline.getBounds(), juce::Rectangle<int>(362, 502, 476, 50)) << "above the lanes' note area";
    ASSERT_TRUE(window->lanes[0].isVisible()) << "the default song has a kick";
    EXPECT_EQ(window->lanes[0].getBounds(), juce::Rectangle<int>(16, 556, 1008, 44));
    // The overlay is a child of the window and not of the page, so it covers the visible area and
    // does not scroll away.
    EXPECT_EQ(window->loginOverlay.getBounds(), window->getLocalBounds());
    EXPECT_EQ(window->lanes[0].nameLabel.getText(), "KICK");
    EXPECT_TRUE(window->lanes[7].isVisible()) << "FX SAMPLES is always shown for a composed song";
    EXPECT_TRUE(window->vocalLanes[0].isVisible());
    EXPECT_GE(studio->vocals.getSlotCount(), 1);

    // The tempo slider's parts all show the slider's tip.
    for (auto* child : window->bpmSlider.getChildren())
        if (auto* client = dynamic_cast<juce::TooltipClient*>(child))
        {
            // Children that are not tooltip clients are passed over by the cast.
            EXPECT_EQ(client->getTooltip(), window->bpmSlider.getTooltip());
        }
}

TEST_F(MainWindow, aNarrowWindowKeepsThePageWideAndScrollsSideways)
{
    // 720 - 14 leaves 706 px for a page that is never narrower than 1040, hence the sideways
    // scroll bar.
    window->setSize(720, 600);
    EXPECT_EQ(window->content.getWidth(), 1040);
    EXPECT_GE(window->content.getHeight(), 1000);
    EXPECT_TRUE(window->viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ(window->genreBox.getBounds(), juce::Rectangle<int>(28, 170, 318, 36));

    // Growing the same window again shows that the bar goes away and that the page follows the
    // size in both directions: 1400 - 14 and 1300 - 14.
    window->setSize(1400, 1300);
    EXPECT_EQ(window->content.getWidth(), 1386);
    EXPECT_EQ(window->content.getHeight(), 1286);
    EXPECT_FALSE(window->viewport.getHorizontalScrollBar().isVisible());
}

TEST_F(MainWindow, spacePlaysAndStopsUnlessAModifierIsHeld)
{
    const bool wasPlaying = studio->playing.load();
    // A refused key returns false, which leaves it free for another handler, and playback must not
    // have changed.
    EXPECT_FALSE(window->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(studio->playing.load(), wasPlaying);
    EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_NE(studio->playing.load(), wasPlaying);
    EXPECT_EQ(window->playButton.getButtonText(), studio->playing.load() ? "STOP" : "PLAY");
    EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(studio->playing.load(), wasPlaying);
    // The fixed text relies on the studio being stopped when the test begins; the two presses only
    // return it to the state it was in.
    EXPECT_EQ(window->playButton.getButtonText(), "PLAY");
}

TEST_F(MainWindow, aSpaceTypedIntoTheReferenceBoxIsTextAndDoesNotPlay)
{
    testdisplay::ignoreXErrorsAsAnApplicationWould();
    // Keyboard focus and a peer exist only for a window on the desktop, so it has to be added and
    // shown before the box can grab the focus.
    window->addToDesktop(0);
    window->setVisible(true);
    // False keeps the box from sending a change message. The caret then goes to the end, where the
    // typed space is expected.
    window->referenceBox.setText("late night", false);
    window->referenceBox.moveCaretToEnd();
    window->referenceBox.grabKeyboardFocus();
    // Without the focus the key would not go through the box and the rest would prove nothing, so
    // the test stops here.
    ASSERT_TRUE(window->referenceBox.hasKeyboardFocus(true));
    const bool wasPlaying = studio->playing.load();

    // The key takes the path a real key press takes: from the window's peer to the focused box.
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    // The press carries ' ' as its text character, which is what the box inserts. The box consumes
    // the key, so it never climbs to the window's play shortcut.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys(), ' ')));

    EXPECT_EQ(window->referenceBox.getText(), "late night ");
    EXPECT_EQ(studio->playing.load(), wasPlaying);
    // Takes the window off the display again before the fixture destroys it.
    window->removeFromDesktop();
}

TEST_F(MainWindow, commandZUndoesCommandYRedoesAndCommandShiftYDoesNothing)
{
    // Two takes of different songs: the history keeps no repeats.
    studio->editSong([](Arrangement& song) { song.bpm = 101; });
    studio->pushTake("first");
    studio->editSong([](Arrangement& song) { song.bpm = 102; });
    studio->pushTake("second");
    // Positions are counted from here and not from zero, because the shared studio may already
    // hold takes from other tests.
    const int last = studio->currentTake;
    ASSERT_GE(last, 1);

    EXPECT_TRUE(window->keyPressed(command('z')));
    EXPECT_EQ(studio->currentTake, last - 1);
    // Refused and without effect, unlike the plain redo that follows.
    EXPECT_FALSE(window->keyPressed(command('Y', true)));
    EXPECT_EQ(studio->currentTake, last - 1);
    EXPECT_TRUE(window->keyPressed(command('Y')));
    EXPECT_EQ(studio->currentTake, last);
    // There is nothing newer to go to, so the position stays, but the key still counts as handled.
    EXPECT_TRUE(window->keyPressed(command('Y'))) << "redo at the newest take is consumed";
    EXPECT_EQ(studio->currentTake, last);
    EXPECT_TRUE(window->keyPressed(command('Z')));
    // Shift turns undo into redo: the line before stepped back to last - 1 and this one returns to
    // last.
    EXPECT_TRUE(window->keyPressed(command('Z', true)));
    EXPECT_EQ(studio->currentTake, last);
    EXPECT_EQ(window->historyButton.getButtonText(), "HISTORY " + juce::String(studio->takes.size()));
    EXPECT_TRUE(window->undoButton.isEnabled());
    EXPECT_FALSE(window->redoButton.isEnabled());
    // Without the command modifier the letter is not a shortcut.
    EXPECT_FALSE(window->keyPressed(juce::KeyPress('z')));
}

TEST_F(MainWindow, aTimelineSeekOfAComposedSongNeverAsksForANegativeBeat)
{
    window->onTimelineSeek(-4.0);
    // The exchange reads the requested beat and leaves -1.0 in its place, so the next check cannot
    // pass on a leftover value.
    EXPECT_EQ(studio->pendingSeekBeats.exchange(-1.0), 0.0);
    window->onTimelineSeek(35.0);
    EXPECT_EQ(studio->pendingSeekBeats.exchange(-1.0), 35.0);
}

TEST_F(MainWindow, aNeuralTakeSeeksItsOwnPlayheadAtTheSongTempo)
{
    auto& engine = studio->neuralEngine;
    // Kept so the shared song gets its own tempo back at the end.
    const int songBpm = studio->copyArrangement().bpm;
    studio->editSong([](Arrangement& song) { song.bpm = 120; });
    {
        const juce::ScopedLock hold(engine.resultLock);
        engine.takeAudio.setSize(2, 44100 * 5);
        // A resized buffer is not guaranteed to hold silence, so it is cleared.
        engine.takeAudio.clear();
        engine.takeSampleRate = 44100.0;
    }
    // Raised only after the audio and its rate are in place, and lowered below before the audio is
    // emptied, so the flag never stands over an empty take.
    engine.takeReady = true;

    window->onTimelineSeek(8.0);
    // 8 beats at 120 BPM last 4 seconds, and 4 * 44100 = 176400 samples.
    EXPECT_EQ(engine.playPosition, 176400.0);
    EXPECT_EQ(engine.playSeconds.load(), 4.0);
    window->onTimelineSeek(1000.0);
    // Beat 1000 would be 500 seconds into a 5 second take, so the playhead stops at the last
    // sample, 220499.
    EXPECT_EQ(engine.playPosition, 44100.0 * 5 - 1);

    engine.takeReady = false;
    {
        const juce::ScopedLock hold(engine.resultLock);
        engine.takeAudio.setSize(0, 0);
        engine.playPosition = 0.0;
    }
    engine.playSeconds = 0.0;
    studio->editSong([songBpm](Arrangement& song) { song.bpm = songBpm; });
}

TEST_F(MainWindow, everyAdsReportReloadsTheBannerWhateverItSaysChanged)
{
    const auto ads = AdBanner::standardServices().userAdsFolder;
    ASSERT_TRUE(adfixtures::writePicture(ads.getChildFile("Pictures/report.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(ads, { R"({"id": "reported", "file": "Pictures/report.png"})" }));
    // False reports that nothing changed, yet the new entry must still appear.
    window->onAdsUpdated(false);
    EXPECT_TRUE(adfixtures::idsOf(window->adBanner.getCatalog()).contains("reported"));
    ads.getChildFile("ads.json").deleteFile();
    ads.getChildFile("Pictures/report.png").deleteFile();
    // With the files gone, a second report makes the banner read its ads again without the test's
    // entry.
    window->onAdsUpdated(false);
}

TEST_F(MainWindow, closingTheWindowLeavesNoHookOnTheProcessor)
{
    // The processor outlives the window, so a hook left behind would call into a destroyed editor.
    // These first checks show that there were hooks to remove.
    EXPECT_TRUE(studio->onSongChanged != nullptr);
    EXPECT_TRUE(studio->onAdsUpdated != nullptr);
    EXPECT_TRUE(studio->onAccountChanged != nullptr);
    window.reset();
    EXPECT_TRUE(studio->onSongChanged == nullptr);
    EXPECT_TRUE(studio->onAdsUpdated == nullptr);
    EXPECT_TRUE(studio->onAccountChanged == nullptr);
}

TEST_F(MainWindow, namesTheHostedPluginFormatsOfLinux)
{
    EXPECT_EQ(window->pluginsButton.getTooltip(), "Master effects: up to four installed LV2/VST3 plugins.");
    // AU is an Apple plugin format, so the scan tip must not offer it here.
    EXPECT_FALSE(window->scanPluginsButton.getTooltip().contains("AU/")) << window->scanPluginsButton.getTooltip();
}
