/*
 * Opens a real editor on a real processor, fires the buttons' callbacks by hand and checks which
 * window or panel appears and what it points at. The choice depends on neuralEngine.takeReady:
 * with a composed song the master's stock pages belong to the master panel, with a neural take
 * they stay inside the plug-in window. That window's target is a track and part pair, where track
 * -1 is the master, part -1 the whole track, and tracks from 100 up are recording slots.
 */
#include "editor/veltor-tromz-editor.h"

#include <gtest/gtest.h>

// Which window or panel the master strip's buttons and the lanes' FX chips open.
namespace
{
// One processor serves the whole suite while each test gets a new window. The window refers to the
// processor, so it must be destroyed first.
class FxWindowRouting : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { studio = std::make_unique<VeltorTromzProcessor>(); }
    static void TearDownTestSuite() { studio.reset(); }

    void SetUp() override { window = std::make_unique<VeltorTromzEditor>(*studio); }
    void TearDown() override
    {
        // The flag lives in the shared processor and would otherwise steer the next test to the
        // neural-take route.
        studio->neuralEngine.takeReady = false;
        window.reset();
    }

    juce::String fxWindowTitle() const
    {
        // A missing window yields an empty title, so a comparison fails instead of following a
        // null pointer.
        return window->pluginFxWindow != nullptr ? window->pluginFxWindow->titleLabel.getText() : juce::String();
    }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
};

constexpr const char* fxWindowTitleEnd = " FX - stock effects, then four extra plugin slots";
} // namespace

TEST_F(FxWindowRouting, masterEqWithAComposedSongOpensTheMasterPanelWithItsBandsAndASelectionInsideThem)
{
    ParametricEqState bands;
    bands.numBands = 3;
    bands.bands[1].gain = 4.5f;
    // Twice the limit of 20 that the panel's copy is expected to hold.
    bands.bands[2].q = 40.0f;
    {
        const juce::ScopedLock hold(studio->stateLock);
        studio->masterEq = bands;
    }
    // Band 5 does not exist among three bands, so opening the panel must pull the selection back
    // to the last one, index 2.
    window->masterMixPanel.selectedBand = 5;
    window->masterEqButton.onClick();

    EXPECT_EQ(window->pluginFxWindow, nullptr);
    EXPECT_TRUE(window->masterMixPanel.isVisible());
    EXPECT_EQ(window->masterMixPanel.getCurrentSlot(), MasterMixFxPanel::eq);
    EXPECT_EQ(window->masterMixPanel.getBounds(), window->getLocalBounds());
    EXPECT_EQ(window->masterMixPanel.selectedBand, 2);
    EXPECT_EQ(window->masterMixPanel.eqState.numBands, 3);
    EXPECT_EQ(window->masterMixPanel.eqState.bands[1].gain, 4.5f);
    EXPECT_EQ(window->masterMixPanel.eqState.bands[2].q, 20.0f) << "the copy is held to the EQ's ranges";

    // With no bands there is no last index to fall back on, and the selection must become 0 rather
    // than -1.
    ParametricEqState none;
    none.numBands = 0;
    {
        const juce::ScopedLock hold(studio->stateLock);
        studio->masterEq = none;
    }
    window->masterMixPanel.selectedBand = 5;
    window->openMasterFx(MasterMixFxPanel::eq);
    EXPECT_EQ(window->masterMixPanel.selectedBand, 0);
}

TEST_F(FxWindowRouting, theOtherMasterPagesOpenWithoutCopyingTheEq)
{
    // Six bands serve as a marker: opening the delay page must leave the panel's EQ copy as it
    // was.
    window->masterMixPanel.eqState.numBands = 6;
    window->openMasterFx(MasterMixFxPanel::delay);
    EXPECT_TRUE(window->masterMixPanel.isVisible());
    EXPECT_EQ(window->masterMixPanel.getCurrentSlot(), MasterMixFxPanel::delay);
    EXPECT_EQ(window->masterMixPanel.eqState.numBands, 6);
}

TEST_F(FxWindowRouting, masterEqWithANeuralTakeOpensTheMasterPluginWindowOnItsStockEqPage)
{
    studio->neuralEngine.takeReady = true;
    window->openMasterFx(MasterMixFxPanel::eq);

    ASSERT_NE(window->pluginFxWindow, nullptr);
    EXPECT_EQ(fxWindowTitle(), juce::String("MASTER") + fxWindowTitleEnd);
    EXPECT_EQ(window->pluginFxWindow->track, -1);
    EXPECT_EQ(window->pluginFxWindow->part, -1);
    EXPECT_EQ(window->pluginFxWindow->getBounds(), window->getLocalBounds());
    EXPECT_TRUE(window->pluginFxWindow->stockPanel.isVisible());
    EXPECT_EQ(window->pluginFxWindow->stockPanel.currentPage(), stempage::eq);
    EXPECT_FALSE(window->masterMixPanel.isVisible());

    // Its stock buttons keep the pages inside the window.
    window->pluginFxWindow->stockButtons[3].onClick();
    EXPECT_TRUE(window->pluginFxWindow->isVisible());
    EXPECT_EQ(window->pluginFxWindow->stockPanel.currentPage(), stempage::reverb);

    // What the stock panel edits lands in the rack's master chain.
    window->pluginFxWindow->stockPanel.onVolumeChanged(TrackId::Kick, 20.0f);
    EXPECT_EQ(studio->fxRack.stockVolumeDb(-1, -1), 12.0f);
    StemFxParams settings = studio->fxRack.stockParams(-1, -1);
    settings.compThresh = -18.0f;
    window->pluginFxWindow->stockPanel.onParamsChanged(TrackId::Kick, settings);
    EXPECT_EQ(studio->fxRack.stockParams(-1, -1).compThresh, -18.0f);
    // Track 0 is the kick named in the call, and it must keep its default threshold.
    EXPECT_EQ(studio->fxRack.stockParams(0, -1).compThresh, StemFxParams {}.compThresh);
}

TEST_F(FxWindowRouting, pluginsWithAComposedSongHandsStockPagesToTheMasterPanel)
{
    // The plug-in window opens for a composed song as well. It is the stock page that moves to the
    // master panel, and the window is then hidden, not destroyed.
    window->pluginsButton.onClick();
    ASSERT_NE(window->pluginFxWindow, nullptr);
    EXPECT_EQ(fxWindowTitle(), juce::String("MASTER") + fxWindowTitleEnd);

    window->pluginFxWindow->stockButtons[1].onClick();
    EXPECT_FALSE(window->pluginFxWindow->isVisible());
    EXPECT_TRUE(window->masterMixPanel.isVisible());
    EXPECT_EQ(window->masterMixPanel.getCurrentSlot(), MasterMixFxPanel::compressor);
}

TEST_F(FxWindowRouting, aPartsWindowCountsPartsFromOneAndItsStockPageOpensThePartInTheStemPanel)
{
    const auto song = studio->copyArrangement();
    const auto& melodyParts = song.trackParts[static_cast<size_t>(trackIndex(TrackId::Melody))];
    // The lane used below stands for the first melody part, so the default song must have one.
    ASSERT_FALSE(melodyParts.empty()) << "the default song has a melody";

    window->partLanes[6][0].onOpenLaneFx(6);
    ASSERT_NE(window->pluginFxWindow, nullptr);
    EXPECT_EQ(fxWindowTitle(), juce::String("MELODY / part 1") + fxWindowTitleEnd);
    EXPECT_EQ(window->pluginFxWindow->track, 6);
    // The title counts parts from one, while the stored index starts at zero.
    EXPECT_EQ(window->pluginFxWindow->part, 0);

    window->pluginFxWindow->stockButtons[2].onClick();
    EXPECT_EQ(window->stemPanelPart, 0);
    EXPECT_TRUE(window->stemMixPanel.isVisible());
    EXPECT_EQ(window->stemMixPanel.currentTrack(), TrackId::Melody);
    EXPECT_EQ(window->stemMixPanel.currentPage(), stempage::delay);
}

TEST_F(FxWindowRouting, aTracksStockPageOpensTheWholeTrackAndClosesTheMasterPanel)
{
    window->openMasterFx(MasterMixFxPanel::reverb);
    // A leftover part number: opening a whole track must reset it to -1, or the panel would go on
    // editing a part.
    window->stemPanelPart = 3;
    window->lanes[0].onOpenLaneFx(0);
    ASSERT_NE(window->pluginFxWindow, nullptr);
    EXPECT_EQ(fxWindowTitle(), juce::String("KICK") + fxWindowTitleEnd);

    window->pluginFxWindow->stockButtons[0].onClick();
    EXPECT_EQ(window->stemPanelPart, -1);
    EXPECT_FALSE(window->masterMixPanel.isShown());
    EXPECT_TRUE(window->stemMixPanel.isVisible());
    EXPECT_EQ(window->stemMixPanel.currentTrack(), TrackId::Kick);
    EXPECT_EQ(window->stemMixPanel.currentPage(), stempage::eq);
}

TEST_F(FxWindowRouting, aRecSlotsWindowIsNamedAfterItsSlotAndEmptyBeyondTheSlots)
{
    ASSERT_GE(studio->vocals.getSlotCount(), 1);
    window->vocalLanes[0].onOpenLaneFx(0);
    ASSERT_NE(window->pluginFxWindow, nullptr);
    EXPECT_EQ(fxWindowTitle(), studio->vocals.getSlotName(0) + fxWindowTitleEnd);
    EXPECT_EQ(window->pluginFxWindow->track, 100);

    // The first index past the existing slots. It still has a lane, so its window opens, but there
    // is no slot name and the title is just the common ending. The assertion keeps the index
    // within the bank's limit.
    const int beyond = studio->vocals.getSlotCount();
    ASSERT_LT(beyond, VocalBank::maxSlots);
    window->vocalLanes[static_cast<size_t>(beyond)].onOpenLaneFx(0);
    EXPECT_EQ(fxWindowTitle(), juce::String(fxWindowTitleEnd));
    EXPECT_EQ(window->pluginFxWindow->track, 100 + beyond);
}
