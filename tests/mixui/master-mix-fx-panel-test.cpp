/*
 * Drives the master effects panel the way a user does and checks what comes out of it. Helpers
 * find the visible control by its text or component ID, then click it, move it or choose an item;
 * the tests read the result from the panel's EQ state, the host's parameters or other controls.
 * The fixture owns the host and the panel, counts reported EQ changes and closes, and runs the
 * fade by calling the timer callback itself. A page must be open before its controls can be found,
 * since hidden ones are skipped.
 */
#include "mixui/master-mix-fx-panel.h"

#include "mixui/eq-graph-model.h"
#include "mixui/master-mix-fx-rules.h"
#include "panel-test-eq-states.h"
#include "master-test-host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
constexpr int panelWidth = 1040;

// Builds a mouse event whose press position equals its current position, so it carries no drag
// distance. The position is relative to the given component.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, position, now, clicks, false);
}

/** The child the user sees on the current page that matches, or a test failure. */
template <typename Control>
Control& visible(juce::Component& panel, const std::function<bool(Control&)>& matches, const juce::String& what)
{
    // Only direct children are searched. Several pages have controls with the same name, such as
    // BYPASS, PRESETS or LOW CUT, and visibility is what picks the open page's one.
    for (auto* child : panel.getChildren())
        if (auto* control = dynamic_cast<Control*>(child); control != nullptr && child->isVisible() && matches(*control))
            return *control;
    // A reference cannot stand for "not found", so a missing control throws, which GoogleTest
    // reports as a failure of the running test.
    throw std::runtime_error(("no visible " + what).toStdString());
}

// The same search for tests in which a missing control is a valid answer, so it returns false and
// does not throw.
template <typename Control>
bool anyVisible(juce::Component& panel, const std::function<bool(Control&)>& matches)
{
    for (auto* child : panel.getChildren())
        if (auto* control = dynamic_cast<Control*>(child); control != nullptr && child->isVisible() && matches(*control))
            return true;
    return false;
}

juce::Button& button(juce::Component& panel, const juce::String& text)
{
    return visible<juce::Button>(panel, [&](juce::Button& b) { return b.getButtonText() == text; }, text);
}

// Sliders are found by component ID, which is the name of their row.
juce::Slider& slider(juce::Component& panel, const juce::String& row)
{
    return visible<juce::Slider>(panel, [&](juce::Slider& s) { return s.getComponentID() == row; }, row);
}

juce::ComboBox& box(juce::Component& panel, const juce::String& id)
{
    return visible<juce::ComboBox>(panel, [&](juce::ComboBox& b) { return b.getComponentID() == id; }, id);
}

// Finds the page title by its leading "MASTER", so the same helper serves every page.
juce::Label& title(juce::Component& panel)
{
    return visible<juce::Label>(panel, [](juce::Label& l) { return l.getText().startsWith("MASTER"); }, "title");
}

// Matches by type alone and returns the first visible display of that type.
template <typename Display>
Display& display(juce::Component& panel)
{
    return visible<Display>(panel, [](Display&) { return true; }, "display");
}

/** A user's click: toggles flip their state, other buttons act. */
void click(juce::Button& target)
{
    // The synchronous notification makes listeners run before the call returns, so a test can
    // check the result on its next line.
    if (target.getClickingTogglesState())
        target.setToggleState(!target.getToggleState(), juce::sendNotificationSync);
    else if (target.onClick)
        target.onClick();
}

// Looks the item up by its visible text and selects it by its ID, which in a ComboBox is separate
// from its index. An unknown text throws, so a renamed item fails the test instead of leaving the
// old choice in place.
void choose(juce::ComboBox& target, const juce::String& item)
{
    for (int i = 0; i < target.getNumItems(); ++i)
        if (target.getItemText(i) == item)
        {
            target.setSelectedId(target.getItemId(i), juce::sendNotificationSync);
            return;
        }
    throw std::runtime_error(("no item " + item).toStdString());
}

// The panel is built from the host's state, so the host is declared first and outlives it. The two
// counters are raised by the panel's callbacks, which are set in SetUp.
struct MasterPanelFixture : ::testing::Test
{
    MasterTestHost host;
    MasterMixFxPanel panel { host.state };
    int eqChanges = 0;
    int closes = 0;

    void SetUp() override
    {
        panel.setBounds(0, 0, panelWidth, 480);
        panel.onEqChanged = [this](const ParametricEqState&) { ++eqChanges; };
        panel.onClosed = [this] { ++closes; };
    }

    // Runs a fade to its end and returns the number of ticks it took. The limit of 1000 keeps a
    // fade that never ends from hanging the test run.
    int settle()
    {
        int ticks = 0;
        while (panel.isAnimating() && ticks < 1000)
        {
            panel.timerCallback();
            ++ticks;
        }
        return ticks;
    }

    // Leaves the page fully open, with no fade still running when the test begins its checks.
    void open(int slot)
    {
        panel.showSlot(slot);
        settle();
    }

    // Writes the EQ state straight into the panel, so the graph and the band controls have to be
    // refreshed by hand. The counter is cleared last, so that nothing reported during loading
    // counts as an edit.
    void loadEq(const ParametricEqState& state, int band = 0)
    {
        panel.eqState = state;
        panel.selectedBand = band;
        panel.refreshEqGraph();
        panel.loadSelectedBand();
        eqChanges = 0;
    }

    // Throws unless the EQ page is the open one.
    ParametricEqGraph& graph() { return display<ParametricEqGraph>(panel); }
};
} // namespace

// The sheet hangs from the panel's bottom edge, so its top is the panel height less the sheet
// height, and DONE sits 24 pixels below that on each page.
TEST_F(MasterPanelFixture, eachPageHasItsTitleAndItsSheetHeight)
{
    for (int panelHeight : { 480, 900 })
    {
        panel.setSize(panelWidth, panelHeight);
        for (int slot = 0; slot < 5; ++slot)
        {
            open(slot);
            EXPECT_EQ(title(panel).getText(), masterfx::pageTitle(slot));
            const int sheetTop = panelHeight - masterfx::sheetHeight(slot, panelHeight);
            EXPECT_EQ(button(panel, "DONE").getY(), sheetTop + 12 + 10 + 2) << panelHeight << " " << slot;
        }
    }
}

// The fade takes 24 ticks and must land on an alpha of exactly 1, not merely close to it, and then
// stop its timer.
TEST_F(MasterPanelFixture, openingSettlesExactlyOpenAndStopsTheFade)
{
    panel.showSlot(MasterMixFxPanel::reverb);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isTimerRunning());
    EXPECT_EQ(settle(), 24);
    EXPECT_EQ(panel.getAlpha(), 1.0f);
    EXPECT_FALSE(panel.isTimerRunning());
    EXPECT_TRUE(panel.isShown());
}

// Both ways of closing must behave alike: the panel counts as not shown at once, but stays visible
// until the fade has run out, and only one close is reported.
TEST_F(MasterPanelFixture, doneOrAClickAboveTheSheetFadesOutAndReportsTheCloseOnce)
{
    const std::vector<std::function<void()>> closers {
        [this] { click(button(panel, "DONE")); },
        [this] { panel.mouseDown(mouseAt(panel, { 500.0f, 20.0f })); },
    };
    for (const auto& closeByUser : closers)
    {
        // The same panel is used for both ways, so the count from the first pass is cleared.
        closes = 0;
        open(MasterMixFxPanel::compressor);
        closeByUser();
        EXPECT_FALSE(panel.isShown());
        settle();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(panel.getAlpha(), 0.0f);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(panel.compMeter.isActive());
    }
}

// Five of the 24 opening ticks leave the panel partly faded in. After DONE the very next tick must
// already lower the alpha, rather than finishing the opening first.
TEST_F(MasterPanelFixture, doneWhileOpeningTurnsTheFadeAround)
{
    panel.showSlot(MasterMixFxPanel::delay);
    for (int i = 0; i < 5; ++i)
        panel.timerCallback();
    const float reached = panel.getAlpha();
    click(button(panel, "DONE"));
    panel.timerCallback();
    EXPECT_LT(panel.getAlpha(), reached);
    settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closes, 1);
}

// The click lands on the sheet's topmost row, the first one that must no longer count as outside.
TEST_F(MasterPanelFixture, aClickOnTheSheetLeavesThePanelOpen)
{
    open(MasterMixFxPanel::compressor);
    const int sheetTop = 480 - masterfx::sheetHeight(MasterMixFxPanel::compressor, 480);
    panel.mouseDown(mouseAt(panel, { 500.0f, static_cast<float>(sheetTop) }));
    EXPECT_TRUE(panel.isShown());
    EXPECT_FALSE(panel.isAnimating());
}

// Closing twice, or before the first opening, must not report a close that never happened.
TEST_F(MasterPanelFixture, closingAHiddenPanelStartsNoFade)
{
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isTimerRunning());
    EXPECT_EQ(closes, 0);
}

// There is no settle call after the switch: the alpha must still be full straight away. The page
// left behind must hide its controls and stop its meter, so that only the visible display is
// polled.
TEST_F(MasterPanelFixture, switchingPagesWhileOpenKeepsTheSheetAndPollsOnlyTheNewPage)
{
    open(MasterMixFxPanel::compressor);
    panel.showSlot(MasterMixFxPanel::limiter);
    EXPECT_EQ(panel.getAlpha(), 1.0f);
    EXPECT_FALSE(panel.compMeter.isActive());
    EXPECT_FALSE(panel.compMeter.isVisible());
    EXPECT_TRUE(panel.limiterMeter.isActive());
    EXPECT_EQ(title(panel).getText(), "MASTER LIMITER");
    // The lookup itself is the check, as it throws when the button is not visible.
    EXPECT_NO_THROW(button(panel, "TRUE PEAK"));
    EXPECT_FALSE(anyVisible<juce::Slider>(panel, [](juce::Slider& s) { return s.getComponentID() == "THRESH"; }));
}

// Binding another control, or dropping one, changes this total and has to be matched here.
TEST_F(MasterPanelFixture, everyBoundControlHasOneAttachment)
{
    EXPECT_EQ(panel.attachmentCount(), 42);
}

// The value is moved away first and checked in the host, so the double-click has something to
// undo. The slider's text shows two decimals.
TEST_F(MasterPanelFixture, doubleClickingThresholdReturnsItToItsDefault)
{
    open(MasterMixFxPanel::compressor);
    auto& threshold = slider(panel, "THRESH");
    threshold.setValue(-30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(host.plain("fxCompThresh"), -30.0f);
    threshold.mouseDoubleClick(mouseAt(threshold, { 40.0f, 5.0f }, 2));
    EXPECT_NEAR(host.plain("fxCompThresh"), -13.2f, 1e-4f);
    EXPECT_EQ(threshold.getTextFromValue(threshold.getValue()), "-13.20");
}

// The ratio changes while the EQ page is open, so the compressor's slider has to follow its
// parameter even though it is hidden.
TEST_F(MasterPanelFixture, hostAutomationMovesASliderOfAHiddenPage)
{
    open(MasterMixFxPanel::eq);
    host.setPlain("fxCompRatio", 7.5f);
    panel.showSlot(MasterMixFxPanel::compressor);
    EXPECT_NEAR(slider(panel, "RATIO").getValue(), 7.5, 1e-4);
}

TEST_F(MasterPanelFixture, theLoudLimiterPresetWritesItsSettingsAndSwitchesTheLimiterOn)
{
    open(MasterMixFxPanel::limiter);
    // The limiter is bypassed first, so the final check can pass only if the preset switches it on
    // again.
    click(button(panel, "BYPASS"));
    ASSERT_EQ(host.plain("fxLimitBypass"), 1.0f);
    choose(box(panel, "PRESETS"), "LOUD");

    EXPECT_FLOAT_EQ(host.plain("fxLimitInput"), 4.0f);
    EXPECT_FLOAT_EQ(host.plain("fxLimitCeiling"), -1.0f);
    EXPECT_FLOAT_EQ(host.plain("fxLimitRelease"), 80.0f);
    EXPECT_FLOAT_EQ(host.plain("fxLimitLookahead"), 2.5f);
    EXPECT_TRUE(button(panel, "AUTO REL").getToggleState());
    EXPECT_FALSE(button(panel, "BYPASS").getToggleState());
    // After a choice the box goes back to its caption and does not keep the preset's name.
    EXPECT_EQ(box(panel, "PRESETS").getText(), "PRESETS");
}

TEST_F(MasterPanelFixture, delayPresetsSetSyncDivisionAndFiltersAndSwitchTheDelayOn)
{
    struct Case
    {
        const char* preset;
        bool sync;
        const char* division;
        double lowCut, highCut, time;
    };
    open(MasterMixFxPanel::delay);
    for (const auto& c : { Case { "DARK ECHO", true, "1/8 D", 180.0, 3200.0, 375.0 },
                           Case { "THROW", false, "1/8", 90.0, 6500.0, 420.0 } })
    {
        // Bypass and division are set to other values before each preset, so one that fails to
        // write them is noticed.
        host.setPlain("fxDelayBypass", 1.0f);
        host.setPlain("fxDelayDivision", 0.0f);
        choose(box(panel, "PRESETS"), c.preset);
        EXPECT_EQ(button(panel, "SYNC").getToggleState(), c.sync) << c.preset;
        EXPECT_EQ(box(panel, "DIV").getText(), c.division) << c.preset;
        EXPECT_NEAR(slider(panel, "LOW CUT").getValue(), c.lowCut, 1e-3) << c.preset;
        EXPECT_NEAR(slider(panel, "HIGH CUT").getValue(), c.highCut, 1e-3) << c.preset;
        EXPECT_NEAR(slider(panel, "TIME").getValue(), c.time, 1e-3) << c.preset;
        EXPECT_FALSE(button(panel, "BYPASS").getToggleState()) << c.preset;
        EXPECT_EQ(box(panel, "PRESETS").getText(), "PRESETS");
    }
    // THROW was applied last, so its 420 ms is still set; the text adds one decimal and the unit.
    EXPECT_EQ(slider(panel, "TIME").getTextFromValue(slider(panel, "TIME").getValue()), "420.0 ms");
}

// HALL and 1/8 T are chosen first, so a preset that left the type or the division alone would show
// the old values.
TEST_F(MasterPanelFixture, theShortVerbPresetIsAChamberWithAThirtySecondDivisionWhateverWasSet)
{
    open(MasterMixFxPanel::reverb);
    choose(box(panel, "TYPE"), "HALL");
    choose(box(panel, "DIV"), "1/8 T");
    ASSERT_EQ(host.plain("fxReverbDivision"), 11.0f);
    choose(box(panel, "PRESETS"), "SHORT VERB");
    EXPECT_EQ(box(panel, "TYPE").getText(), "CHAMBER");
    EXPECT_EQ(box(panel, "DIV").getText(), "1/32");
    EXPECT_EQ(box(panel, "PRESETS").getText(), "PRESETS");
}

TEST_F(MasterPanelFixture, addingStopsAtEightBandsAndDeletingAtOne)
{
    loadEq(bellsAt({ 100.0f, 150.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 800.0f }));
    open(MasterMixFxPanel::eq);
    EXPECT_FALSE(button(panel, "+ EQ").isEnabled());
    EXPECT_TRUE(button(panel, "DEL").isEnabled());
    auto& curve = graph();
    // The same double-click adds a band when there is room, but with eight bands it must neither
    // add one nor report a change.
    curve.mouseDoubleClick(mouseAt(curve, { 12.0f, 12.0f }, 2));
    EXPECT_EQ(panel.eqState.numBands, 8);
    EXPECT_EQ(eqChanges, 0);

    // The page stays open here, so the buttons have to follow the new band count without being
    // reopened.
    loadEq(bellsAt({ 100.0f }));
    EXPECT_TRUE(button(panel, "+ EQ").isEnabled());
    EXPECT_FALSE(button(panel, "DEL").isEnabled());
}

// Starts from a bypassed EQ with its third band selected, so the preset has to clear the bypass
// and move the selection back to the one band that remains.
TEST_F(MasterPanelFixture, theLowCutPresetLeavesOneSelectedSteepHighPass)
{
    auto bypassed = ParametricEqState {};
    bypassed.bypass = true;
    loadEq(bypassed, 2);
    open(MasterMixFxPanel::eq);
    choose(box(panel, "PRESETS"), "Low Cut");

    const auto& band = panel.eqState.bands[0];
    EXPECT_EQ(panel.eqState.numBands, 1);
    EXPECT_EQ(band.type, eqtype::highPass);
    EXPECT_EQ(band.freq, 80.0f);
    // Slope 1 is the steeper setting, which the box shows as 24 dB/oct.
    EXPECT_EQ(band.slope, 1);
    EXPECT_FALSE(panel.eqState.bypass);
    EXPECT_EQ(panel.selectedBand, 0);
    // The preset changes the type, frequency, slope, band count and bypass, yet reports them as a
    // single change.
    EXPECT_EQ(eqChanges, 1);
    EXPECT_EQ(box(panel, "PRESETS").getText(), "PRESETS");
    EXPECT_EQ(box(panel, "TYPE").getText(), "High Pass");
    EXPECT_EQ(box(panel, "SLOPE").getText(), "24 dB/oct");
    EXPECT_FALSE(button(panel, "BYPASS").getToggleState());
}

// Slope belongs to the two pass filters and gain to the bell and the shelves; the notch uses
// neither, so both controls must disappear for it.
TEST_F(MasterPanelFixture, theTypeBoxStoresTheBandCodeAndShowsOnlyTheControlsThatTypeUses)
{
    struct Case
    {
        const char* item;
        int code;
        bool slopeShown, gainShown;
    };
    loadEq(ParametricEqState {});
    open(MasterMixFxPanel::eq);
    for (const auto& c : { Case { "Low Pass", eqtype::lowPass, true, false }, Case { "High Pass", eqtype::highPass, true, false },
                           Case { "Notch", eqtype::notch, false, false }, Case { "Bell", eqtype::bell, false, true },
                           Case { "Low Shelf", eqtype::lowShelf, false, true } })
    {
        eqChanges = 0;
        choose(box(panel, "TYPE"), c.item);
        EXPECT_EQ(panel.eqState.bands[0].type, c.code) << c.item;
        EXPECT_EQ(eqChanges, 1) << c.item;
        EXPECT_EQ(anyVisible<juce::ComboBox>(panel, [](juce::ComboBox& b) { return b.getComponentID() == "SLOPE"; }),
                  c.slopeShown)
            << c.item;
        EXPECT_EQ(anyVisible<juce::Slider>(panel, [](juce::Slider& s) { return s.getComponentID() == "GAIN"; }), c.gainShown)
            << c.item;
    }
}

// Closing and reopening must fill the type box from the stored band and not reset it.
TEST_F(MasterPanelFixture, reopeningShowsTheStoredBandType)
{
    loadEq(ParametricEqState {});
    open(MasterMixFxPanel::eq);
    choose(box(panel, "TYPE"), "Low Pass");
    panel.close();
    settle();
    open(MasterMixFxPanel::eq);
    EXPECT_EQ(box(panel, "TYPE").getText(), "Low Pass");
}

// Runs each way of editing the EQ from the same default state. A second report would mean that a
// control updated by the panel had written its value back.
TEST_F(MasterPanelFixture, everyEqEditIsReportedOnce)
{
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "+ EQ", [this] { click(button(panel, "+ EQ")); } },
        { "DEL", [this] { click(button(panel, "DEL")); } },
        { "RESET", [this] { click(button(panel, "RESET")); } },
        { "BYPASS", [this] { click(button(panel, "BYPASS")); } },
        { "BAND BYPASS", [this] { click(button(panel, "BAND BYPASS")); } },
        { "FREQ", [this] { slider(panel, "FREQ").setValue(2500.0, juce::sendNotificationSync); } },
        { "Q", [this] { slider(panel, "Q").setValue(3.0, juce::sendNotificationSync); } },
        { "graph drag", [this] {
              // The press lands 15 pixels right of the node and 10 above it, close enough to grab
              // it, and already moves the band. Releasing the button must not report the change
              // again.
              auto& curve = graph();
              const auto node = eqNodePosition(panel.eqState.bands[1], curve.getWidth(), curve.getHeight());
              curve.mouseDown(mouseAt(curve, node + juce::Point<float>(15.0f, -10.0f)));
              curve.mouseUp(mouseAt(curve, node));
          } },
        { "graph wheel", [this] {
              auto& curve = graph();
              // The braces set all wheel fields to zero, so only the vertical movement has a
              // value.
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 1.0f;
              curve.mouseWheelMove(mouseAt(curve, { 12.0f, 12.0f }), wheel);
          } },
        { "graph add", [this] { graph().mouseDoubleClick(mouseAt(graph(), { 12.0f, 12.0f }, 2)); } },
    };
    open(MasterMixFxPanel::eq);
    for (const auto& [name, edit] : edits)
    {
        // Restores the default bands and clears the count, so no edit builds on the one before it.
        loadEq(ParametricEqState {});
        edit();
        EXPECT_EQ(eqChanges, 1) << name;
    }
}

// The press takes hold of the second band and moves it. The sliders then have to show the new
// values without sending them back, which would raise the count to two.
TEST_F(MasterPanelFixture, draggingANodeMovesTheBandSlidersWithoutWritingTheBandAgain)
{
    loadEq(ParametricEqState {});
    open(MasterMixFxPanel::eq);
    auto& curve = graph();
    const auto node = eqNodePosition(panel.eqState.bands[1], curve.getWidth(), curve.getHeight());
    curve.mouseDown(mouseAt(curve, node + juce::Point<float>(20.0f, -15.0f)));
    EXPECT_EQ(eqChanges, 1);
    EXPECT_EQ(panel.selectedBand, 1);
    EXPECT_NEAR(slider(panel, "FREQ").getValue(), panel.eqState.bands[1].freq, 0.05);
    EXPECT_NEAR(slider(panel, "GAIN").getValue(), panel.eqState.bands[1].gain, 0.005);
    // The press was 15 pixels above the node, and up on the graph means more gain.
    EXPECT_GT(panel.eqState.bands[1].gain, 0.0f);
}

// With five bands and index 4 selected, deleting leaves index 4 past the end, so the selection has
// to move to index 3, the band at 400 Hz.
TEST_F(MasterPanelFixture, deletingTheSelectedLastBandSelectsTheNewLastBand)
{
    loadEq(bellsAt({ 100.0f, 200.0f, 300.0f, 400.0f, 500.0f }), 4);
    open(MasterMixFxPanel::eq);
    click(button(panel, "DEL"));
    EXPECT_EQ(panel.eqState.numBands, 4);
    EXPECT_EQ(panel.selectedBand, 3);
    EXPECT_DOUBLE_EQ(slider(panel, "FREQ").getValue(), 400.0);
}

TEST_F(MasterPanelFixture, effectDisplaysTakeTheirShareOfThePageBody)
{
    // The sheets' own caps keep every display below its cap, however tall the window.
    struct Case
    {
        int slot, panelHeight, expected;
    };
    for (const auto& c : { Case { MasterMixFxPanel::compressor, 480, 72 }, Case { MasterMixFxPanel::compressor, 1200, 103 },
                           Case { MasterMixFxPanel::limiter, 480, 96 }, Case { MasterMixFxPanel::limiter, 1200, 123 },
                           // The delay and reverb displays keep the height that shows their L/R bars.
                           Case { MasterMixFxPanel::delay, 480, 112 }, Case { MasterMixFxPanel::delay, 1200, 112 },
                           Case { MasterMixFxPanel::reverb, 480, 120 }, Case { MasterMixFxPanel::reverb, 1200, 120 } })
    {
        panel.setSize(panelWidth, c.panelHeight);
        open(c.slot);
        // Stays at -1 if no display is visible, which matches no expected height and so fails the
        // check.
        int height = -1;
        for (auto* child : panel.getChildren())
            if (child->isVisible() && (dynamic_cast<GainReductionMeter*>(child) != nullptr
                                       || dynamic_cast<LimiterMeterDisplay*>(child) != nullptr
                                       || dynamic_cast<DelayRhythmDisplay*>(child) != nullptr
                                       || dynamic_cast<ReverbTailDisplay*>(child) != nullptr))
                height = child->getHeight();
        EXPECT_EQ(height, c.expected) << c.slot << " at " << c.panelHeight;
    }
}

// The rows are listed from top to bottom, and each must start no higher than the previous one
// ends. In a short window the rows at the end lose height, so that none runs past the sheet's
// lower margin.
TEST_F(MasterPanelFixture, aShortWindowSqueezesTheLastReverbRowsInsteadOfOverlapping)
{
    open(MasterMixFxPanel::reverb);
    // The sheet ends 12 pixels above the panel's bottom edge, at 468 here.
    const int sheetBottom = 480 - 12;
    int previousBottom = 0;
    for (const char* row : { "PRE-DELAY", "DECAY", "SIZE", "DAMPING", "LOW CUT", "HIGH CUT", "WIDTH", "EARLY REFLECTIONS",
                             "MIX", "OUTPUT" })
    {
        const auto bounds = slider(panel, row).getBounds();
        EXPECT_GE(bounds.getY(), previousBottom) << row;
        EXPECT_LE(bounds.getBottom(), sheetBottom) << row;
        previousBottom = bounds.getBottom();
    }
    // A row squeezed to zero height still counts as visible, so the lookup finds it.
    EXPECT_EQ(slider(panel, "OUTPUT").getHeight(), 0);

    // With 760 pixels the rows have nearly enough room, and OUTPUT gets its height back.
    panel.setSize(panelWidth, 760);
    open(MasterMixFxPanel::reverb);
    // The reverb display keeps the height its L/R bars need, so the last row gives up 2 px.
    EXPECT_EQ(slider(panel, "OUTPUT").getHeight(), 20);
}
