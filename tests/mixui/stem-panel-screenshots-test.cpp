/*
 * Draws the stem effects panel inside a plain themed window and compares the window's picture with
 * a stored reference image. A fixture owns the look, the window and the panel; a test fills in its
 * parameters, opens the panel on one page and hands the window to the comparison. The panel's
 * timer is stepped by hand until it stops, so the picture doesn't depend on real time or a running
 * message loop.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "theme/theme-look.h"
#include "reference-image.h"

#include <gtest/gtest.h>

// The stem panel drawn open in the window's look, over a plain window, against its reference images.
namespace
{
struct LookedPanel
{
    // Member order matters: members are destroyed in reverse, so the panel goes before the window
    // that holds it as a child, and the look goes last.
    theme::Look look;
    juce::Component window;
    StemMixFxPanel panel;

    LookedPanel(int width, int height)
    {
        window.setLookAndFeel(&look);
        window.setSize(width, height);
        // The window doesn't own the panel, and addChildComponent leaves it hidden until it is
        // opened. As a child it inherits the window's look.
        window.addChildComponent(panel);
    }

    // JUCE requires that no component still points at a look when that look is destroyed. This
    // body runs before the members go.
    ~LookedPanel() { window.setLookAndFeel(nullptr); }

    void open(TrackId track, const juce::String& name, const StemFxParams& params, float volumeDb, int page)
    {
        panel.openForTrack(track, name, params, volumeDb);
        if (page != stempage::main)
            panel.showPage(page);
        panel.setBounds(window.getLocalBounds());
        // Steps the opening to its end, so that the picture shows the panel at rest. The 200 ticks
        // are an upper bound that keeps a timer which never stops from hanging the test.
        for (int tick = 0; tick < 200 && panel.isTimerRunning(); ++tick)
            panel.timerCallback();
    }
};

void expectMatchesReference(juce::Component& component, const char* name)
{
    // An empty text means a match; otherwise the text becomes the failure message.
    const auto difference = referenceimage::compareWithReference(component, name);
    EXPECT_TRUE(difference.isEmpty()) << difference;
}
} // namespace

TEST(StemPanelScreenshots, theMainPageMatchesItsReference)
{
    LookedPanel looked(720, 500);
    StemFxParams params;
    params.enabled = false;
    looked.open(TrackId::Kick, "KICK", params, -4.0f, stempage::main);
    expectMatchesReference(looked.window, "stem-panel-main");
}

TEST(StemPanelScreenshots, theDelayPageMatchesItsReference)
{
    LookedPanel looked(720, 760);
    StemFxParams params;
    params.delaySync = true;
    params.delayMix = 0.24f;
    params.delayLowCut = 180.0f;
    params.delayDivision = 8;
    looked.open(TrackId::Melody, "MELODY", params, 0.0f, stempage::delay);
    expectMatchesReference(looked.window, "stem-panel-delay");
}

TEST(StemPanelScreenshots, theEqPageMatchesItsReference)
{
    LookedPanel looked(720, 640);
    StemFxParams params;
    params.eq.bands[0].gain = 6.0f;
    params.eq.bands[1].gain = -4.5f;
    params.eq.bands[2] = { eqtype::lowPass, 9000.0f, 0.0f, 0.9f, 1, false };
    looked.open(TrackId::Bass, "BASS", params, 0.0f, stempage::eq);
    expectMatchesReference(looked.window, "stem-panel-eq");
}

TEST(StemPanelScreenshots, theDelayPageOfTheSmallestWindowShowsTheEchoesActivityBars)
{
    LookedPanel looked(720, 480);
    StemFxParams params;
    params.delayMix = 0.3f;
    params.delayFeedback = 0.4f;
    // Fixed readings make the activity bars the same on each run. The provider is set before the
    // panel opens.
    looked.panel.delayMeterProvider = [] {
        DelayMeterSnapshot snapshot;
        snapshot.delayMs = 250.0f;
        snapshot.feedback = 0.4f;
        snapshot.levelLeft = 0.72f;
        snapshot.levelRight = 0.45f;
        return snapshot;
    };
    looked.open(TrackId::Snare, "SNARE", params, 0.0f, stempage::delay);
    auto* display = dynamic_cast<DelayRhythmDisplay*>(looked.panel.findChildWithID("delay.display"));
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->isActive());
    // One tick by hand takes the place of the display's own timer before the picture is taken.
    display->timerCallback();
    expectMatchesReference(looked.window, "stem-panel-delay-activity");
}
