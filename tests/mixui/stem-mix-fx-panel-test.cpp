/*
 * Drives a StemMixFxPanel through its child controls, found by their IDs, and checks what it
 * reports to its owner. The fixture records the parameter, volume and close callbacks and ticks
 * the fade by hand, so no message loop is needed. Many tests turn on how often an edit reports and
 * whether it recomputes the knobs from the detailed values. Opening, paging and reloading must not
 * report, while an edit sends the channel's complete settings.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "fx/stem-fx-bank.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int panelWidth = 720;
constexpr int panelHeight = 500;

// The settings are a copy, so earlier reports keep their values when the panel goes on changing
// its own.
struct Report
{
    TrackId track;
    StemFxParams params;
};

/** A panel opened for a channel, with every report it made. */
struct StemPanelFixture : ::testing::Test
{
    StemMixFxPanel panel;
    std::vector<Report> reports;
    std::vector<float> volumes;
    int closings = 0;

    void SetUp() override
    {
        panel.onParamsChanged = [this](TrackId track, StemFxParams params) { reports.push_back({ track, params }); };
        panel.onVolumeChanged = [this](TrackId, float volumeDb) { volumes.push_back(volumeDb); };
        panel.onClosed = [this] { ++closings; };
    }

    // Leaves the panel laid out and fully faded in, on its main page. Tests that look at the fade
    // itself call openForTrack directly.
    void open(TrackId track, const juce::String& name, const StemFxParams& params = {}, float volumeDb = 0.0f)
    {
        panel.openForTrack(track, name, params, volumeDb);
        panel.setBounds(0, 0, panelWidth, panelHeight);
        settle();
    }

    /** Runs the fade's ticks until it stops, as its timer would. */
    void settle()
    {
        // The cap ends the loop even if the fade never stops, so such a failure shows up in the
        // checks instead of hanging the run.
        for (int tick = 0; tick < 200 && panel.isTimerRunning(); ++tick)
            panel.timerCallback();
    }

    template <typename Control>
    Control& control(const juce::String& id)
    {
        // A missing ID and a control of another type both give null here, and both end in the
        // exception below, which GoogleTest reports as a failure of that test.
        auto* found = dynamic_cast<Control*>(panel.findChildWithID(id));
        if (found == nullptr)
            throw std::runtime_error(("no control " + id).toStdString());
        return *found;
    }

    /** A click as the button's own handler sees it: a toggle flips first. */
    void click(const juce::String& id)
    {
        auto& button = control<juce::Button>(id);
        // The flip is silent because a notification could run the handler too, and the call below
        // would then make it a second run.
        if (button.getClickingTogglesState())
            button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        if (button.onClick)
            button.onClick();
    }

    void choose(const juce::String& id, int itemId)
    {
        // Synchronous, so the handler has finished before the next check. JUCE skips the
        // notification when the item is already selected, so a test must choose a different one.
        control<juce::ComboBox>(id).setSelectedId(itemId, juce::sendNotificationSync);
    }

    void slide(const juce::String& id, double value)
    {
        // As with the boxes, the handler runs before this returns, and a value equal to the
        // present one reports nothing.
        control<juce::Slider>(id).setValue(value, juce::sendNotificationSync);
    }

    void pressAt(float y)
    {
        // Only the height matters to these tests, as it decides between sheet and backdrop; x is
        // just some point inside the panel.
        const juce::Point<float> position(40.0f, y);
        const auto now = juce::Time::getCurrentTime();
        panel.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, &panel, &panel, now, position, now, 1, false));
    }

    // Needs at least one report, which is why tests assert the count first. The reference holds
    // until the next report is added.
    const StemFxParams& lastReport() const { return reports.back().params; }
};

/** Settings whose knobs no longer match their detailed values, as after a project edit. */
StemFxParams staleKnobs()
{
    // If the knobs are recomputed, delay drops from 0.9 to 0.1 / 0.42, about 0.238, and reverb
    // from 0.7 to 0.2. Either value therefore tells whether an edit recomputed them or left them
    // alone.
    StemFxParams p;
    p.delay = 0.9f;
    p.reverb = 0.7f;
    p.comp = 0.3f;
    p.delayMix = 0.1f;
    p.reverbWet = 0.11f;
    return p;
}
} // namespace

TEST(StemSheet, theSheetGrowsWithThePanelUpToEachPagesCap)
{
    struct Case
    {
        int panelHeight;
        int page;
        int sheetHeight;
    };
    // The main page stays at 220 up to a panel height of 540 and is capped at 300, the same for
    // 900 as for 2000. Neighbours such as 539 and 540 check that the height does not jump there.
    // The last row passes bare page numbers, one of them negative, and still expects a height.
    const Case cases[] = {
        { 500, stempage::main, 220 },     { 900, stempage::main, 300 },    { 539, stempage::main, 220 },
        { 540, stempage::main, 220 },     { 2000, stempage::main, 300 },   { 500, stempage::eq, 380 },
        { 900, stempage::eq, 540 },       { 599, stempage::compressor, 380 }, { 600, stempage::compressor, 380 },
        { 1000, stempage::compressor, 520 }, { 600, stempage::delay, 420 }, { 1200, stempage::delay, 560 },
        { 629, stempage::reverb, 460 },   { 630, stempage::limiter, 460 }, { 1200, stempage::limiter, 600 },
        { 519, 9, 260 },                  { 700, -1, 350 },                { 1000, 6, 380 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sheetHeightFor(c.panelHeight, c.page), c.sheetHeight) << c.panelHeight << " on page " << c.page;
}

TEST_F(StemPanelFixture, openingShowsTheChannelsTitleAndAClampedVolumeWithoutReporting)
{
    // The volume is above the slider's range and comes out as 12. Loading it must not count as an
    // edit, so the volume list stays empty until the slider is moved below.
    panel.openForTrack(TrackId::Kick, "KICK", {}, 20.0f);
    EXPECT_EQ(control<juce::Label>("title").getText(), "KICK MIX FX");
    EXPECT_EQ(control<juce::Slider>("volume").getValue(), 12.0);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.currentPage(), stempage::main);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(volumes.empty());

    slide("volume", -6.0);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0], -6.0f);
}

TEST_F(StemPanelFixture, theFadeSettlesOpenAndClosesOnceWithOnClosed)
{
    panel.openForTrack(TrackId::Snare, "SNARE", {}, 0.0f);
    panel.setBounds(0, 0, panelWidth, panelHeight);
    panel.timerCallback();
    // One tick moves the fade by 0.18 from closed.
    EXPECT_FLOAT_EQ(panel.fadePosition(), 0.18f);
    settle();
    EXPECT_EQ(panel.fadePosition(), 1.0f);
    EXPECT_FALSE(panel.isTimerRunning());

    click("DONE");
    // The panel counts as not shown from the moment it is told to close, though it stays visible
    // until the fade has run out.
    EXPECT_FALSE(panel.isShown());
    panel.timerCallback();
    const float midway = panel.fadePosition();
    panel.openForTrack(TrackId::Snare, "SNARE", {}, 0.0f);
    // Reopening during the fade goes on from where it is, without a jump to either end.
    EXPECT_EQ(panel.fadePosition(), midway);
    panel.close();
    settle();
    EXPECT_FALSE(panel.isVisible());
    // The first close was cut short by the reopening and never reached its end, so only the second
    // one counts.
    EXPECT_EQ(closings, 1);

    // Closing a closed panel starts no fade, or onClosed would fire again.
    panel.close();
    EXPECT_FALSE(panel.isTimerRunning());
    EXPECT_EQ(closings, 1);
}

TEST_F(StemPanelFixture, doneAndTheBackdropGoBackFromAModulePageAndCloseFromTheMainPage)
{
    open(TrackId::Hats, "HATS");
    click("open.DELAY");
    EXPECT_EQ(panel.currentPage(), stempage::delay);
    EXPECT_EQ(control<juce::Label>("title").getText(), "HATS DELAY");
    EXPECT_TRUE(control<juce::Button>("BACK").isVisible());
    EXPECT_FALSE(control<juce::Button>("FX").isVisible());

    click("DONE");
    EXPECT_EQ(panel.currentPage(), stempage::main);
    EXPECT_TRUE(panel.isShown());

    click("open.REVERB");
    // The sheet sits at the bottom of the panel, so its first row is the panel height less the
    // sheet height. That row still belongs to the sheet; the one above it is backdrop.
    const int sheetTop = panelHeight - sheetHeightFor(panelHeight, stempage::reverb);
    pressAt(static_cast<float>(sheetTop));
    EXPECT_EQ(panel.currentPage(), stempage::reverb);
    pressAt(static_cast<float>(sheetTop - 1));
    EXPECT_EQ(panel.currentPage(), stempage::main);
    EXPECT_TRUE(panel.isShown());
    EXPECT_FALSE(control<juce::Button>("BACK").isVisible());

    // On the main page the sheet is 220 high and starts at 280, so this press is on the backdrop
    // and now closes the panel.
    pressAt(10.0f);
    EXPECT_FALSE(panel.isShown());
    settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(closings, 1);
    // Walking through pages and closing are not edits.
    EXPECT_TRUE(reports.empty());
}

// The stale knobs must come back exactly as given: switching the effects off is no reason to
// derive them again.
TEST_F(StemPanelFixture, turningFxOffReportsOnceWithTheKnobsUntouched)
{
    open(TrackId::Bass, "BASS", staleKnobs());
    click("FX");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].track, TrackId::Bass);
    EXPECT_FALSE(lastReport().enabled);
    EXPECT_EQ(lastReport().delay, 0.9f);
    EXPECT_EQ(lastReport().reverb, 0.7f);
    EXPECT_EQ(lastReport().comp, 0.3f);
}

TEST_F(StemPanelFixture, anEditOnAModulePageOfAChannelWhoseFxAreOffSwitchesThemOn)
{
    StemFxParams off;
    off.enabled = false;
    // Entry i is made on the page opened by entry i of the list below, so the two must keep the
    // same order. The edits are a graph move, two sliders and two bypass buttons.
    const std::vector<std::function<void()>> edits {
        [this] { control<ParametricEqGraph>("eq.graph").onBandMoved(0, 90.0f, 6.0f); },
        [this] { slide("comp.RATIO", 4.0); },
        [this] { slide("delay.MIX", 0.3); },
        [this] { click("reverb.BYPASS"); },
        [this] { click("limit.BYPASS"); },
    };
    const char* pages[] { "open.EQ", "open.COMP", "open.DELAY", "open.REVERB", "open.LIMIT" };
    for (size_t i = 0; i < edits.size(); ++i)
    {
        reports.clear();
        // Each round opens with the switched-off settings again, because the edit before it has
        // turned the panel's copy on.
        open(TrackId::Kick, "KICK / part 1", off);
        click(pages[i]);
        edits[i]();
        ASSERT_FALSE(reports.empty()) << pages[i];
        EXPECT_TRUE(lastReport().enabled) << pages[i];
        // The switch on the main page has to follow, or it would show off while the report says
        // on.
        EXPECT_TRUE(control<juce::Button>("FX").getToggleState()) << pages[i];
    }
}

// The two bypass buttons differ on purpose of this check: the reverb's reports 0.7 and 0.9 as they
// were, while the delay's derives both, giving 0.1 / 0.42 and 0.2. The second half relies on the
// first having left the knobs stale.
TEST_F(StemPanelFixture, theReverbBypassReportsTheKnobsAsTheyWereWhileTheDelayBypassRecomputesThem)
{
    open(TrackId::Melody, "MELODY", staleKnobs());
    click("open.REVERB");
    click("reverb.BYPASS");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(lastReport().reverbBypass);
    EXPECT_EQ(lastReport().reverb, 0.7f);
    EXPECT_EQ(lastReport().delay, 0.9f);

    click("BACK");
    click("open.DELAY");
    click("delay.BYPASS");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(lastReport().delayBypass);
    EXPECT_FLOAT_EQ(lastReport().delay, 0.1f / 0.42f);
    EXPECT_FLOAT_EQ(lastReport().reverb, 0.2f);
}

TEST_F(StemPanelFixture, anEchoPresetOnTheKickStaysLightAndTheBoxReturnsToPresets)
{
    open(TrackId::Kick, "KICK");
    click("open.DELAY");
    choose("delay.preset", 4);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].track, TrackId::Kick);
    EXPECT_FLOAT_EQ(lastReport().delayMix, 0.15f);
    // The knob comes from 0.22 although the mix itself is held at 0.15 on this channel, so the two
    // do not match after a preset.
    EXPECT_FLOAT_EQ(lastReport().delay, 0.22f / 0.42f);
    EXPECT_TRUE(lastReport().delaySync);
    // Back on its first item, the box can report the same preset again when it is next chosen.
    EXPECT_EQ(control<juce::ComboBox>("delay.preset").getSelectedId(), 1);
    EXPECT_DOUBLE_EQ(control<juce::Slider>("delay.MIX").getValue(), 0.15);
    EXPECT_EQ(control<juce::ComboBox>("delay.division").getText(), "1/8");
}

// Item IDs start at 1, since 0 means no selection in a JUCE box, while the stored division starts
// at 0. Item 14 is therefore division 13.
TEST_F(StemPanelFixture, theFourteenthDivisionItemStoresTheLastDivision)
{
    open(TrackId::Perc, "PERC");
    click("open.DELAY");
    choose("delay.division", 14);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastReport().delayDivision, 13);
}

TEST_F(StemPanelFixture, aDreamReverbOnAMelodyStaysUnderTheChannelCeiling)
{
    open(TrackId::Melody, "MELODY");
    click("open.REVERB");
    choose("reverb.preset", 12);
    ASSERT_EQ(reports.size(), 1u);
    // The wet level ends at 0.18 on this channel, and the reverb type on the page follows the
    // preset in the same step.
    EXPECT_FLOAT_EQ(lastReport().reverbWet, 0.18f);
    EXPECT_EQ(control<juce::ComboBox>("reverb.type").getText(), "AMBIENT");
    EXPECT_EQ(control<juce::ComboBox>("reverb.preset").getSelectedId(), 1);
}

TEST_F(StemPanelFixture, aLimiterSwitchCommitsThePageOnce)
{
    open(TrackId::Snare, "SNARE");
    click("open.LIMIT");
    choose("limit.preset", 5);
    // A preset changes several values, yet they arrive in a single report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FLOAT_EQ(lastReport().limitInput, 3.0f);
    EXPECT_FLOAT_EQ(lastReport().limitThresh, -2.25f);
    EXPECT_EQ(control<juce::ComboBox>("limit.preset").getSelectedId(), 1);

    // The button starts on, so the click turns it off. The report carries the other limiter values
    // too, such as the release of 80.
    click("limit.TRUE PEAK");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(lastReport().limitTruePeak);
    EXPECT_FLOAT_EQ(lastReport().limitRelease, 80.0f);
}

TEST_F(StemPanelFixture, theCompressorResetReloadsEveryPageAndReportsOnce)
{
    StemFxParams p;
    p.compThresh = -20.0f;
    p.compRatio = 4.0f;
    p.delayTime = 500.0f;
    open(TrackId::Bass, "BASS", p, -3.0f);
    click("open.COMP");
    // These two sliders are moved without telling the panel, so they disagree with its settings.
    // If the reset reloaded just the compressor page, they would stay at 900 and 50.
    control<juce::Slider>("delay.TIME").setValue(900.0, juce::dontSendNotification);
    control<juce::Slider>("eq.FREQ").setValue(50.0, juce::dontSendNotification);

    click("comp.RESET");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastReport().compThresh, -6.0f);
    EXPECT_EQ(lastReport().compRatio, 1.0f);
    EXPECT_EQ(lastReport().comp, 0.0f);
    EXPECT_DOUBLE_EQ(control<juce::Slider>("comp.THRESH").getValue(), -6.0);
    EXPECT_DOUBLE_EQ(control<juce::Slider>("delay.TIME").getValue(), 500.0);
    // The tolerance allows for the slider's own rounding.
    EXPECT_NEAR(control<juce::Slider>("eq.FREQ").getValue(), 180.0, 0.05);
    EXPECT_DOUBLE_EQ(control<juce::Slider>("volume").getValue(), -3.0);
    // The reload sets the volume slider to -3 again but must not report it as a change.
    EXPECT_TRUE(volumes.empty());
}

TEST_F(StemPanelFixture, aCompressorSliderAlsoRereadsTheBypassButton)
{
    open(TrackId::Hats, "HATS");
    click("open.COMP");
    // Set silently, so the panel learns of it only when the ratio slider makes it read the page.
    control<juce::Button>("comp.BYPASS").setToggleState(true, juce::dontSendNotification);
    slide("comp.RATIO", 4.5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(lastReport().compBypass);
    EXPECT_FLOAT_EQ(lastReport().compRatio, 4.5f);
    // A ratio of 4.5 is 3.5 above 1; 3.5 / 7 is 0.5, and half of that gives a knob of 0.25.
    EXPECT_FLOAT_EQ(lastReport().comp, (3.5f / 7.0f) / 2.0f);
}

TEST_F(StemPanelFixture, aProviderSetWhileItsPageIsShownCountsFromTheNextVisit)
{
    CompMeterSnapshot first;
    first.gainReductionDb = 3.0f;
    CompMeterSnapshot second;
    second.gainReductionDb = 9.0f;
    // Set before the page is opened, because the meter gets its provider on entering the page.
    panel.compMeterProvider = [first] { return first; };
    open(TrackId::Kick, "KICK");
    click("open.COMP");
    auto& meter = control<GainReductionMeter>("comp.meter");
    EXPECT_TRUE(meter.isActive());

    panel.compMeterProvider = [second] { return second; };
    meter.timerCallback();
    // The meter still asks the first provider, so the reading stays at 3 dB; leaving and entering
    // the page brings in the second one with 9 dB.
    EXPECT_EQ(meter.snapshot().gainReductionDb, 3.0f);

    click("BACK");
    EXPECT_FALSE(meter.isActive());
    click("open.COMP");
    meter.timerCallback();
    EXPECT_EQ(meter.snapshot().gainReductionDb, 9.0f);
}

TEST_F(StemPanelFixture, aHiddenPanelLeavesNoDisplayPolling)
{
    open(TrackId::Kick, "KICK");
    click("open.LIMIT");
    EXPECT_TRUE(control<LimiterMeterDisplay>("limit.display").isActive());
    // Closing straight from the limiter page skips the way back, so the end of the fade has to
    // stop the display and return to the main page.
    panel.close();
    settle();
    EXPECT_FALSE(control<LimiterMeterDisplay>("limit.display").isActive());
    EXPECT_EQ(panel.currentPage(), stempage::main);
}

TEST_F(StemPanelFixture, theLowCutPresetLeavesOnePassBandWithItsSlopeShown)
{
    open(TrackId::Bass, "BASS");
    click("open.EQ");
    EXPECT_TRUE(control<juce::Slider>("eq.GAIN").isVisible());
    EXPECT_FALSE(control<juce::ComboBox>("eq.slope").isVisible());

    choose("eq.preset", 3);
    // The preset replaces the whole band list but reports once. With one band left there is
    // nothing more to delete, so DEL is disabled.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastReport().eq.numBands, 1);
    EXPECT_EQ(panel.selectedEqBand(), 0);
    EXPECT_FALSE(control<juce::Button>("eq.DEL").isEnabled());
    EXPECT_EQ(control<juce::ComboBox>("eq.type").getText(), "High Pass");
    EXPECT_EQ(control<juce::ComboBox>("eq.slope").getText(), "24 dB/oct");
    EXPECT_TRUE(control<juce::ComboBox>("eq.slope").isVisible());
    EXPECT_FALSE(control<juce::Slider>("eq.GAIN").isVisible());
    EXPECT_EQ(control<juce::ComboBox>("eq.preset").getSelectedId(), 1);

    // The type decides which control is shown: a pass band has a slope and no gain, a bell has a
    // gain and no slope. Items 5 and 1 stand for low pass and bell.
    choose("eq.type", 5);
    EXPECT_EQ(lastReport().eq.bands[0].type, eqtype::lowPass);
    choose("eq.type", 1);
    EXPECT_EQ(lastReport().eq.bands[0].type, eqtype::bell);
    EXPECT_TRUE(control<juce::Slider>("eq.GAIN").isVisible());
    EXPECT_FALSE(control<juce::ComboBox>("eq.slope").isVisible());
}

TEST_F(StemPanelFixture, bandsAreAddedOnTheGraphUpToEight)
{
    StemFxParams p;
    p.eq.numBands = 7;
    open(TrackId::Melody, "MELODY", p);
    click("open.EQ");
    auto& graph = control<ParametricEqGraph>("eq.graph");
    // Called the way the graph does after a double click. With seven bands there is room for one
    // more, which lands at index 7.
    graph.onAddBand(2500.0f, -3.0f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastReport().eq.numBands, 8);
    EXPECT_EQ(lastReport().eq.bands[7].type, eqtype::bell);
    EXPECT_FLOAT_EQ(lastReport().eq.bands[7].q, 0.8f);
    EXPECT_EQ(panel.selectedEqBand(), 7);
    EXPECT_EQ(graph.selectedBand, 7);
    EXPECT_FALSE(control<juce::Button>("eq.add").isEnabled());

    // Both ways of adding are tried at the limit. The click helper runs the handler even on a
    // disabled button, so the unchanged count shows that the limit does not rest on the button
    // alone.
    graph.onAddBand(300.0f, 0.0f);
    click("eq.add");
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(StemPanelFixture, theBandBypassReportsWithoutMovingTheKnobs)
{
    open(TrackId::Melody, "MELODY", staleKnobs());
    click("open.EQ");
    click("eq.BAND BYPASS");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(lastReport().eq.bands[0].bypass);
    // Bypassing a band leaves the stale delay knob at 0.9; the gain edit further down is what
    // recomputes it.
    EXPECT_EQ(lastReport().delay, 0.9f);

    slide("eq.GAIN", 8.0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(lastReport().eq.bands[0].gain, 8.0f);
    // A low band gain of 8 dB is a full knob of 1.
    EXPECT_FLOAT_EQ(lastReport().eqLow, 1.0f);
    EXPECT_FLOAT_EQ(lastReport().delay, 0.1f / 0.42f);
}

// The reverse of that derivation: with no bands, three are built from the knobs, and eqLow at 1
// becomes 8 dB on band 0.
TEST_F(StemPanelFixture, settingsWithoutBandsOpenOnTheEqualiserTheirKnobsDescribe)
{
    StemFxParams p;
    p.eq.numBands = 0;
    p.eqLow = 1.0f;
    open(TrackId::Snare, "SNARE", p);
    EXPECT_EQ(panel.settings().eq.numBands, 3);
    EXPECT_FLOAT_EQ(panel.settings().eq.bands[0].gain, 8.0f);
}

TEST_F(StemPanelFixture, editsReachTheChainOnlyThroughTheBanksHandOver)
{
    StemFxBank bank;
    bank.prepare(256, 44100.0);
    // Takes the place of the fixture's recorder, so the reports list stays empty here.
    panel.onParamsChanged = [&bank](TrackId track, StemFxParams params) {
        bank.params[static_cast<size_t>(trackIndex(track))] = params;
        bank.publishParams();
    };
    open(TrackId::Hats, "HATS", bank.params[2]);
    click("FX");
    // Publishing only marks the settings as pending. The chain keeps running with the old ones
    // until applyPendingParams copies them over, and the neighbouring chain is not touched.
    EXPECT_TRUE(bank.chains[2].enabled);
    EXPECT_TRUE(bank.hasPendingParams());

    bank.applyPendingParams();
    EXPECT_FALSE(bank.chains[2].enabled);
    EXPECT_TRUE(bank.chains[1].enabled);
    EXPECT_FALSE(bank.hasPendingParams());
}

TEST_F(StemPanelFixture, theDelayAndReverbDisplaysShowTheirActivityBarsFromTheSmallestWindowUp)
{
    open(TrackId::Snare, "SNARE");
    // The window grows almost threefold while both displays keep their heights of 112 and 120, so
    // the added space must go elsewhere.
    for (const int windowHeight : { 480, 760, 1400 })
    {
        panel.setBounds(0, 0, panelWidth, windowHeight);
        click("open.DELAY");
        EXPECT_EQ(control<DelayRhythmDisplay>("delay.display").getHeight(), 112) << windowHeight;
        click("BACK");
        click("open.REVERB");
        EXPECT_EQ(control<ReverbTailDisplay>("reverb.display").getHeight(), 120) << windowHeight;
        click("BACK");
    }
}
