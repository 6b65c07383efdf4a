/*
 * Compares pages of the master effects panel, drawn with the theme's look, with stored reference
 * images. Each test sets fixed readings or EQ bands on a ThemedPanel, opens a page, lets the fade
 * run to its end and then compares the whole panel.
 */
#include "mixui/master-mix-fx-panel.h"

#include "theme/theme-look.h"
#include "master-test-host.h"
#include "reference-image.h"

#include <gtest/gtest.h>

// The open master panel under the window's theme, at a fixed size and with fixed readings,
// against its reference images.
namespace
{
// The member order matters: the panel is built from the host's state and uses the look, so it is
// declared last and destroyed first.
struct ThemedPanel
{
    MasterTestHost host;
    theme::Look look;
    MasterMixFxPanel panel { host.state };

    ThemedPanel()
    {
        panel.setLookAndFeel(&look);
        panel.setBounds(0, 0, 640, 560);
    }

    // Detaches the look before the members are destroyed, so that no component still points to it
    // when it goes.
    ~ThemedPanel() { panel.setLookAndFeel(nullptr); }

    // Steps the fade by hand until it ends; a picture taken earlier would show a half-faded panel.
    void open(int slot)
    {
        panel.showSlot(slot);
        while (panel.isAnimating())
            panel.timerCallback();
    }
};

void expectMatchesReference(juce::Component& component, const char* name)
{
    const auto difference = referenceimage::compareWithReference(component, name);
    EXPECT_TRUE(difference.isEmpty()) << difference;
}
} // namespace

TEST(MasterMixFxPanelScreenshots, theCompressorPageMatchesItsReference)
{
    ThemedPanel themed;
    themed.panel.compMeter.provider = [] {
        CompMeterSnapshot snapshot;
        snapshot.gainReductionDb = 3.5f;
        snapshot.inputDb = -8.0f;
        snapshot.outputDb = -11.0f;
        // A sawtooth that climbs from 0 to 5.75 in steps of 0.25 and starts again every 24
        // entries.
        for (int i = 0; i < fxHistoryLength; ++i)
            snapshot.history[i] = static_cast<float>(i % 24) * 0.25f;
        return snapshot;
    };
    themed.open(MasterMixFxPanel::compressor);
    // Takes the provider's reading now that the page is open, so the picture does not depend on a
    // real timer.
    themed.panel.compMeter.timerCallback();
    expectMatchesReference(themed.panel, "master-compressor-page");
}

TEST(MasterMixFxPanelScreenshots, theEqPageMatchesItsReference)
{
    ThemedPanel themed;
    themed.panel.eqState.numBands = 4;
    themed.panel.eqState.bands[0] = { eqtype::highPass, 60.0f, 0.0f, 0.707f, 1, false };
    themed.panel.eqState.bands[1] = { eqtype::bell, 400.0f, -4.0f, 1.2f, 0, false };
    themed.panel.eqState.bands[2] = { eqtype::bell, 2500.0f, 3.0f, 0.9f, 0, false };
    themed.panel.eqState.bands[3] = { eqtype::highShelf, 9000.0f, 2.0f, 0.7f, 0, false };
    themed.panel.selectedBand = 1;
    themed.open(MasterMixFxPanel::eq);
    expectMatchesReference(themed.panel, "master-eq-page");
}
