/*
 * Builds, fills and lays out the compressor and limiter pages of the stem effects panel. Each page
 * works as a loop: a load method copies params into the controls without notifying, and a commit
 * method reads the page's sliders and toggles back into params and reports them to the owner. The
 * loading flag stands between the two, so a commit does nothing while controls are being filled.
 * Resets and presets change params first and then reload the controls from it.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "fx/stem-fx-edits.h"

#include <algorithm>

namespace
{
// Position ties a row together: entry 4, GAIN, has to match compMakeupRow (4) and the fifth value
// in loadCompressorControls. Moving an entry means moving it in all three places.
constexpr StemSliderRowSpec compressorRows[] {
    { "THRESH", -48.0, 0.0, 0.1, 0.0, "", "Compressor threshold (dB)." },
    { "RATIO", 1.0, 20.0, 0.1, 0.0, "", "Compressor ratio (1:1 to 20:1)." },
    { "ATTACK", 0.1, 100.0, 0.1, 0.0, "", "Attack time (ms)." },
    { "RELEASE", 5.0, 1000.0, 1.0, 0.0, "", "Release time (ms)." },
    { "GAIN", 0.0, 24.0, 0.1, 0.0, "", "Makeup gain (dB). Stem default is 0." },
    { "KNEE", 0.0, 24.0, 0.1, 0.0, "", "Soft knee width (dB). 0 = hard." },
    { "MIX", 0.0, 1.0, 0.01, 0.0, "", "Dry/wet mix (0 = dry, 1 = compressed)." },
};

// STEREO LINK runs from 0 to 1 although its tooltip speaks in percent, so 0.5 stands for 50%
// linked.
constexpr StemSliderRowSpec limiterRowSpecs[] {
    { "INPUT", -12.0, 18.0, 0.01, 0.0, "", "Input / drive (\u221212\u2026+18 dB). 0 = neutral." },
    { "CEILING", -6.0, 0.0, 0.01, 0.0, "", "Output ceiling (dBFS)." },
    { "RELEASE", 20.0, 1000.0, 0.1, 0.0, "", "Gain-reduction release (20\u20131000 ms)." },
    { "LOOKAHEAD", 0.0, 10.0, 0.01, 0.0, "", "Lookahead (0\u201310 ms)." },
    { "STEREO LINK", 0.0, 1.0, 0.01, 0.0, "", "0% independent \u2026 100% linked." },
    { "OUTPUT", -12.0, 3.0, 0.01, 0.0, "", "Post-GR makeup (\u221212\u2026+3). Re-ceilinged." },
};

enum CompressorRow
{
    compThreshold,
    compRatioRow,
    compAttackRow,
    compReleaseRow,
    compMakeupRow,
    compKneeRow,
    compMixRow
};

enum LimiterRow
{
    limitInputRow,
    limitCeilingRow,
    limitReleaseRow,
    limitLookaheadRow,
    limitLinkRow,
    limitOutputRow
};

float valueOf(const juce::Slider& slider)
{
    return static_cast<float>(slider.getValue());
}
} // namespace

void StemMixFxPanel::buildCompressorPage()
{
    addPlainButton(stempage::compressor, compResetButton, "comp.RESET", "RESET", "Reset this stem compressor only.");
    addToggleButton(stempage::compressor, compBypassButton, "comp.BYPASS", "BYPASS",
                    "Bypass this stem compressor (settings preserved).");
    addPageControl(stempage::compressor, compMeter, "comp.meter");
    addSliderRows(stempage::compressor, compRows, "comp.", compressorRows, [this] { commitCompressor(); });

    // BYPASS writes its one field directly instead of re-reading the sliders through
    // commitCompressor.
    compBypassButton.onClick = [this] {
        if (loading)
            return;
        params.compBypass = compBypassButton.getToggleState();
        publish();
    };
    compResetButton.onClick = [this] {
        resetStemCompressor(params);
        {
            LoadingScope scope(loading);
            // loadParams takes its settings by reference and assigns them to params, so it gets a
            // separate copy. It refills the controls of the other pages too, and it needs a
            // volume, which is taken from the slider to leave the fader where it stands.
            const StemFxParams reset = params;
            loadParams(reset, valueOf(volumeSlider));
        }
        report();
    };
}

void StemMixFxPanel::loadCompressorControls()
{
    // Without silent updates and this flag, the first setValue could run commitCompressor, which
    // would read the rows not yet filled and write their old values over params.
    LoadingScope scope(loading);
    const auto controls = stemCompressorControls(params);
    // The order is that of CompressorRow. The loop below runs to compRows.size(), so there must be
    // a value for each row.
    const float values[] { controls.thresholdDb, controls.ratio, controls.attackMs, controls.releaseMs,
                           controls.makeupDb, controls.kneeDb, controls.mix };
    for (size_t i = 0; i < compRows.size(); ++i)
        compRows[i].slider.setValue(values[i], juce::dontSendNotification);
    compBypassButton.setToggleState(controls.bypass, juce::dontSendNotification);
}

void StemMixFxPanel::commitCompressor()
{
    if (loading)
        return;
    // Moving one slider writes back the whole page, so the other controls must already show what
    // params holds.
    commitStemCompressor(params, { valueOf(compRows[compThreshold].slider), valueOf(compRows[compRatioRow].slider),
                                   valueOf(compRows[compAttackRow].slider), valueOf(compRows[compReleaseRow].slider),
                                   valueOf(compRows[compMakeupRow].slider), valueOf(compRows[compKneeRow].slider),
                                   valueOf(compRows[compMixRow].slider), compBypassButton.getToggleState() });
    report();
}

void StemMixFxPanel::buildLimiterPage()
{
    addPlainButton(stempage::limiter, limiterResetButton, "limit.RESET", "RESET", {});
    addToggleButton(stempage::limiter, limiterBypassButton, "limit.BYPASS", "BYPASS", {}, false);
    addToggleButton(stempage::limiter, truePeakButton, "limit.TRUE PEAK", "TRUE PEAK", {}, false);
    addToggleButton(stempage::limiter, autoReleaseButton, "limit.AUTO REL", "AUTO REL", {}, false);
    addCaption(stempage::limiter, limiterPresetCaption, "limit.PRESETS", "PRESETS");
    addPresetCombo(stempage::limiter, limiterPresetBox, "limit.preset",
                   { "DEFAULT", "TRANSPARENT", "GENTLE CONTROL", "LOUD", "DRUM CONTROL", "808 CONTROL", "VOCAL CONTROL",
                     "MASTER CLEAN", "MASTER LOUD" });
    addPageControl(stempage::limiter, limiterDisplay, "limit.display");
    addSliderRows(stempage::limiter, limiterRows, "limit.", limiterRowSpecs, [this] { commitLimiter(); });

    // A click has already flipped the button when onClick runs, so commitLimiter reads the new
    // state.
    for (auto* toggle : { &limiterBypassButton, &truePeakButton, &autoReleaseButton })
        toggle->onClick = [this] { commitLimiter(); };
    limiterResetButton.onClick = [this] {
        resetStemLimiter(params);
        loadLimiterControls();
        report();
    };
    limiterPresetBox.onChange = [this] {
        // Id 0 means nothing is selected and id 1 is the PRESETS heading; presets start at 2, so
        // DEFAULT is 2 and LOUD is 5.
        if (loading || limiterPresetBox.getSelectedId() < 2)
            return;
        applyStemLimiterPreset(params, limiterPresetBox.getText());
        loadLimiterControls();
        report();
        // Going back to the heading lets the same preset be picked twice in a row, since a combo
        // box reports only changes. It must come after getText() above, which would otherwise
        // return the heading.
        limiterPresetBox.setSelectedId(1, juce::dontSendNotification);
    };
}

void StemMixFxPanel::loadLimiterControls()
{
    LoadingScope scope(loading);
    const auto controls = stemLimiterControls(params);
    // Same order as LimiterRow, one value for each slider row; the toggles are set separately
    // below.
    const float values[] { controls.inputDb, controls.ceilingDb, controls.releaseMs, controls.lookaheadMs,
                           controls.stereoLink, controls.outputDb };
    for (size_t i = 0; i < limiterRows.size(); ++i)
        limiterRows[i].slider.setValue(values[i], juce::dontSendNotification);
    limiterBypassButton.setToggleState(controls.bypass, juce::dontSendNotification);
    truePeakButton.setToggleState(controls.truePeak, juce::dontSendNotification);
    autoReleaseButton.setToggleState(controls.autoRelease, juce::dontSendNotification);
}

void StemMixFxPanel::commitLimiter()
{
    if (loading)
        return;
    // Arguments go by position, and the three toggles come last as true peak, bypass, auto
    // release, which is not their order on the page.
    commitStemLimiter(params, { valueOf(limiterRows[limitInputRow].slider), valueOf(limiterRows[limitCeilingRow].slider),
                                valueOf(limiterRows[limitReleaseRow].slider),
                                valueOf(limiterRows[limitLookaheadRow].slider), valueOf(limiterRows[limitLinkRow].slider),
                                valueOf(limiterRows[limitOutputRow].slider), truePeakButton.getToggleState(),
                                limiterBypassButton.getToggleState(), autoReleaseButton.getToggleState() });
    report();
}

void StemMixFxPanel::layOutCompressorPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    compResetButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(4);
    compBypassButton.setBounds(tools.removeFromLeft(70).reduced(0, 2));

    const int r = body.getHeight();
    // The meter takes a quarter of the body, held between 72 and 110 px but never more than the
    // body itself: a height of 200 gives 72, 400 gives 100, 600 gives 110 and 50 gives 50.
    compMeter.setBounds(body.removeFromTop(std::min({ std::max(r / 4, 72), r, 110 })));
    body.removeFromTop(6);
    layOutSliderRows(body, compRows);
}

void StemMixFxPanel::layOutLimiterPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    limiterResetButton.setBounds(tools.removeFromLeft(64).reduced(0, 2));
    tools.removeFromLeft(4);
    limiterBypassButton.setBounds(tools.removeFromLeft(70).reduced(0, 2));
    tools.removeFromLeft(4);
    truePeakButton.setBounds(tools.removeFromLeft(84).reduced(0, 2));
    tools.removeFromLeft(4);
    autoReleaseButton.setBounds(tools.removeFromLeft(72).reduced(0, 2));
    tools.removeFromLeft(8);
    limiterPresetCaption.setBounds(tools.removeFromLeft(48));
    limiterPresetBox.setBounds(tools.removeFromLeft(140).reduced(0, 2));

    const int r = body.getHeight();
    // Same scheme with limits of 96 and 130 px: a body of 300 gives 96, 480 gives 120 and 600
    // gives 130.
    limiterDisplay.setBounds(body.removeFromTop(std::min({ std::max(r / 4, 96), r, 130 })));
    body.removeFromTop(4);
    layOutSliderRows(body, limiterRows);
}
