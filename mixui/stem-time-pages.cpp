/*
 * Builds, fills, reads back and lays out the delay and reverb pages of the stem panel. Control
 * values travel in a loop: a load method copies the settings in params to the controls, and a
 * commit method gathers the controls into params and reports the result. Resets and presets go the
 * other way, changing params first and then reloading the controls. The shared loading flag keeps
 * a load from being taken for a user's edit. The slider rows are known only by position, so the
 * spec tables, the load arrays and the commit lists must keep the same order.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "fx/fx-settings.h"
#include "fx/fx-sync.h"
#include "fx/stem-fx-edits.h"
#include "mixui/effect-display-model.h"

#include <algorithm>

namespace
{
// Row order is a contract: loadDelayControls fills the rows and commitDelay reads them by index,
// so moving a line here means moving it there too. The fifth number bends the track: LOW CUT runs
// 0 to 2000 Hz with 200 at the middle, so half the travel covers the lowest tenth of the range. A
// 0 there leaves the track linear.
constexpr StemSliderRowSpec delayRowSpecs[] {
    { "TIME", 1.0, 2000.0, 1.0, 0.0, " ms", "Delay time (ms). Free time when SYNC off." },
    { "FEEDBACK", 0.0, 0.95, 0.01, 0.0, "", "Feedback 0-95%." },
    { "MIX", 0.0, 1.0, 0.01, 0.0, "", "Equal-power dry/wet. Kick/808 default dry." },
    { "WIDTH", 0.0, 1.5, 0.01, 0.0, "", "0 mono to 1 stereo; up to 1.5 wide." },
    { "LOW CUT", 0.0, 2000.0, 1.0, 200.0, " Hz", "HPF in feedback. 0 = OFF." },
    { "HIGH CUT", 1000.0, 20000.0, 1.0, 8000.0, " Hz", "LPF in feedback. 20k = OFF." },
    { "OUTPUT", -12.0, 6.0, 0.1, 0.0, " dB", "Modest delay output (dB)." },
};

// These ten rows follow the same index contract with loadReverbControls and commitReverb. DECAY
// has 2 s at mid-track although the range ends at 20 s, which gives short decays finer control.
constexpr StemSliderRowSpec reverbRowSpecs[] {
    { "PRE-DELAY", 0.0, 250.0, 0.1, 0.0, " ms", "Pre-delay 0-250 ms." },
    { "DECAY", 0.1, 20.0, 0.01, 2.0, " s", "Decay time (seconds)." },
    { "SIZE", 0.0, 1.0, 0.01, 0.0, "", "Perceived space via structure/timing." },
    { "DAMPING", 0.0, 1.0, 0.01, 0.0, "", "HF decay in feedback." },
    { "LOW CUT", 0.0, 2000.0, 1.0, 200.0, " Hz", "HPF on reverb path. 0 = OFF." },
    { "HIGH CUT", 1000.0, 20000.0, 1.0, 8000.0, " Hz", "LPF on reverb path. 20k = OFF." },
    { "WIDTH", 0.0, 1.0, 0.01, 0.0, "", "Wet stereo width 0-1." },
    { "EARLY REFLECTIONS", 0.0, 1.0, 0.01, 0.0, "", "ER vs diffuse tail." },
    { "MIX", 0.0, 1.0, 0.01, 0.0, "", "Equal-power dry/wet. Kick/808 keep dry." },
    { "OUTPUT", -12.0, 6.0, 0.1, 0.0, " dB", "Modest reverb output (dB)." },
};

// Taking the array by reference lets the compiler deduce its length, so a name added to the table
// is picked up without a separate count. A plain pointer does not compile here.
template <size_t size>
juce::StringArray namesOf(const char* const (&names)[size])
{
    return juce::StringArray(names, static_cast<int>(size));
}

// A template because SliderRow is a private type of the panel, which a free function cannot name
// but can deduce.
template <typename Rows>
float rowValue(const Rows& rows, size_t index)
{
    // The slider holds a double. The cast is explicit because the results go into braced lists,
    // where an implicit narrowing to float is an error.
    return static_cast<float>(rows[index].slider.getValue());
}
} // namespace

void StemMixFxPanel::buildDelayPage()
{
    addPlainButton(stempage::delay, delayResetButton, "delay.RESET", "RESET", "Reset this stem delay only.");
    addToggleButton(stempage::delay, delayBypassButton, "delay.BYPASS", "BYPASS",
                    "Bypass this stem delay (settings preserved).");
    addToggleButton(stempage::delay, delaySyncButton, "delay.SYNC", "SYNC", "Tempo sync to project BPM.");
    addToggleButton(stempage::delay, delayPingPongButton, "delay.PING-PONG", "PING-PONG", "True stereo ping-pong.");
    addCaption(stempage::delay, delayPresetCaption, "delay.PRESETS", "PRESETS");
    // The item text itself is what the handler below passes to applyStemDelayPreset, so rewording
    // an item changes the name that function receives.
    addPresetCombo(stempage::delay, delayPresetBox, "delay.preset",
                   { "DEFAULT", "SLAP", "1/8 ECHO", "1/8 DOTTED", "1/4 ECHO", "PING PONG", "DARK ECHO", "WIDE ECHO",
                     "THROW", "AMBIENT" });
    addPageControl(stempage::delay, delayDisplay, "delay.display");
    addCaption(stempage::delay, delayDivisionCaption, "delay.DIV", "DIV");
    addCombo(stempage::delay, delayDivisionBox, "delay.division", namesOf(delayDivisionNames));
    addSliderRows(stempage::delay, delayRows, "delay.", delayRowSpecs, [this] { commitDelay(); });

    delayDivisionBox.onChange = [this] { commitDelay(); };
    // JUCE flips a toggle button before it calls onClick, so commitDelay already reads the new
    // state.
    delaySyncButton.onClick = [this] { commitDelay(); };
    delayPingPongButton.onClick = [this] { commitDelay(); };
    delayBypassButton.onClick = [this] {
        if (loading)
            return;
        params.delayBypass = delayBypassButton.getToggleState();
        publish();
    };
    delayResetButton.onClick = [this] {
        resetStemDelay(params);
        // The reload must follow the reset. commitDelay reads all the page's controls, so stale
        // sliders would write the old settings back at the next edit.
        loadDelayControls();
        report();
    };
    delayPresetBox.onChange = [this] {
        // Id 0 means that nothing is selected and id 1 is the resting item, so only ids from 2 up
        // apply a preset.
        if (loading || delayPresetBox.getSelectedId() < 2)
            return;
        applyStemDelayPreset(params, delayPresetBox.getText(), trackId);
        // Going back to the resting item lets the same preset be picked twice in a row, since a
        // combo box reports only a change of selection. The text has to be read before this, or
        // the resting item's text would be applied.
        delayPresetBox.setSelectedId(1, juce::dontSendNotification);
        loadDelayControls();
        report();
    };
}

void StemMixFxPanel::loadDelayControls()
{
    // The scope restores the earlier value on exit, so a load started while the flag is already
    // raised leaves it raised for its caller.
    LoadingScope scope(loading);
    const auto controls = stemDelayControls(params);
    const float values[] { controls.timeMs, controls.feedback, controls.mix, controls.width,
                           controls.lowCutHz, controls.highCutHz, controls.outputDb };
    // The loop is bounded by the rows, so values needs one entry for each. A slider snaps what it
    // is given to its range and step: a time of 333.33 ms shows as 333, and the next commit from
    // any control on the page hands over 333.
    for (size_t i = 0; i < delayRows.size(); ++i)
        delayRows[i].slider.setValue(values[i], juce::dontSendNotification);
    delayBypassButton.setToggleState(controls.bypass, juce::dontSendNotification);
    delaySyncButton.setToggleState(controls.sync, juce::dontSendNotification);
    delayPingPongButton.setToggleState(controls.pingPong, juce::dontSendNotification);
    delayDivisionBox.setSelectedId(controls.divisionItemId, juce::dontSendNotification);
}

void StemMixFxPanel::commitDelay()
{
    if (loading)
        return;
    // The whole page is sent whichever control moved: seven rows in table order, then sync,
    // ping-pong, bypass and the division's item id. The list is positional, so swapping two
    // toggles would still compile and silently exchange their meaning.
    commitStemDelay(params, { rowValue(delayRows, 0), rowValue(delayRows, 1), rowValue(delayRows, 2),
                              rowValue(delayRows, 3), rowValue(delayRows, 4), rowValue(delayRows, 5),
                              rowValue(delayRows, 6), delaySyncButton.getToggleState(),
                              delayPingPongButton.getToggleState(), delayBypassButton.getToggleState(),
                              delayDivisionBox.getSelectedId() });
    report();
}

void StemMixFxPanel::buildReverbPage()
{
    addPlainButton(stempage::reverb, reverbResetButton, "reverb.RESET", "RESET", "Reset this stem reverb only.");
    addToggleButton(stempage::reverb, reverbBypassButton, "reverb.BYPASS", "BYPASS",
                    "Bypass this stem reverb (settings preserved).");
    addToggleButton(stempage::reverb, reverbSyncButton, "reverb.SYNC", "SYNC", "Tempo sync pre-delay.");
    addCaption(stempage::reverb, reverbPresetCaption, "reverb.PRESETS", "PRESETS");
    addPresetCombo(stempage::reverb, reverbPresetBox, "reverb.preset",
                   { "DEFAULT", "TIGHT ROOM", "DRUM ROOM", "VOCAL PLATE", "BRIGHT PLATE", "DARK PLATE", "SMALL HALL",
                     "LARGE HALL", "DARK HALL", "AMBIENT", "DREAM", "SHORT VERB" });
    addPageControl(stempage::reverb, reverbDisplay, "reverb.display");
    addCaption(stempage::reverb, reverbTypeCaption, "reverb.TYPE", "TYPE");
    addCombo(stempage::reverb, reverbTypeBox, "reverb.type", namesOf(reverbTypeNames));
    addCaption(stempage::reverb, reverbDivisionCaption, "reverb.DIV", "DIV");
    addCombo(stempage::reverb, reverbDivisionBox, "reverb.division", namesOf(preDelayDivisionNames));
    addSliderRows(stempage::reverb, reverbRows, "reverb.", reverbRowSpecs, [this] { commitReverb(); });

    reverbTypeBox.onChange = [this] { commitReverb(); };
    reverbDivisionBox.onChange = [this] { commitReverb(); };
    reverbSyncButton.onClick = [this] { commitReverb(); };
    // Writes the one flag directly instead of committing the page, so the values rounded by the
    // sliders do not overwrite the detailed settings.
    reverbBypassButton.onClick = [this] {
        if (loading)
            return;
        params.reverbBypass = reverbBypassButton.getToggleState();
        report();
    };
    reverbResetButton.onClick = [this] {
        resetStemReverb(params);
        loadReverbControls();
        report();
    };
    reverbPresetBox.onChange = [this] {
        if (loading || reverbPresetBox.getSelectedId() < 2)
            return;
        // The track id goes along because the preset is applied for a particular channel, unlike
        // the reset, which needs only the settings.
        applyStemReverbPreset(params, reverbPresetBox.getText(), trackId);
        reverbPresetBox.setSelectedId(1, juce::dontSendNotification);
        loadReverbControls();
        report();
    };
}

void StemMixFxPanel::loadReverbControls()
{
    LoadingScope scope(loading);
    const auto controls = stemReverbControls(params);
    // Same order as reverbRowSpecs; the ten entries match the ten rows that the loop walks.
    const float values[] { controls.preDelayMs, controls.decaySec, controls.size, controls.damping, controls.lowCutHz,
                           controls.highCutHz, controls.width, controls.early, controls.mix, controls.outputDb };
    for (size_t i = 0; i < reverbRows.size(); ++i)
        reverbRows[i].slider.setValue(values[i], juce::dontSendNotification);
    reverbBypassButton.setToggleState(controls.bypass, juce::dontSendNotification);
    reverbSyncButton.setToggleState(controls.sync, juce::dontSendNotification);
    reverbTypeBox.setSelectedId(controls.typeItemId, juce::dontSendNotification);
    reverbDivisionBox.setSelectedId(controls.divisionItemId, juce::dontSendNotification);
}

void StemMixFxPanel::commitReverb()
{
    if (loading)
        return;
    // After the ten rows come sync, bypass, the type id and the division id. Both ids are plain
    // integers from combo boxes, so exchanging them would not be caught by the compiler.
    commitStemReverb(params, { rowValue(reverbRows, 0), rowValue(reverbRows, 1), rowValue(reverbRows, 2),
                               rowValue(reverbRows, 3), rowValue(reverbRows, 4), rowValue(reverbRows, 5),
                               rowValue(reverbRows, 6), rowValue(reverbRows, 7), rowValue(reverbRows, 8),
                               rowValue(reverbRows, 9), reverbSyncButton.getToggleState(),
                               reverbBypassButton.getToggleState(), reverbTypeBox.getSelectedId(),
                               reverbDivisionBox.getSelectedId() });
    report();
}

// Both rectangles are copies that shrink as strips are cut from them, so the order of the cuts is
// the order on screen. The tool strip uses 468 pixels; a cut takes no more than is left, so at a
// width of 400 the preset box gets 62 instead of 130.
void StemMixFxPanel::layOutDelayPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    delayResetButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(4);
    delayBypassButton.setBounds(tools.removeFromLeft(70).reduced(0, 2));
    tools.removeFromLeft(4);
    delaySyncButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(4);
    delayPingPongButton.setBounds(tools.removeFromLeft(88).reduced(0, 2));
    tools.removeFromLeft(8);
    delayPresetCaption.setBounds(tools.removeFromLeft(48));
    delayPresetBox.setBounds(tools.removeFromLeft(130).reduced(0, 2));

    const int r = body.getHeight();
    // The activity bars are the display's point: it keeps its full height on every sheet.
    delayDisplay.setBounds(body.removeFromTop(std::min(r, kDelayDisplayFullHeight)));
    body.removeFromTop(4);
    // The display is served first, so a short body costs the rows below it. With 20 pixels left
    // under the display, the gap takes 4, this row gets 16 of its 28 and the sliders get none.
    auto divisionRow = body.removeFromTop(28);
    delayDivisionCaption.setBounds(divisionRow.removeFromLeft(36));
    delayDivisionBox.setBounds(divisionRow.removeFromLeft(110).reduced(0, 2));
    layOutSliderRows(body, delayRows);
}

void StemMixFxPanel::layOutReverbPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    reverbResetButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(4);
    reverbBypassButton.setBounds(tools.removeFromLeft(70).reduced(0, 2));
    tools.removeFromLeft(4);
    reverbSyncButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(8);
    reverbPresetCaption.setBounds(tools.removeFromLeft(48));
    reverbPresetBox.setBounds(tools.removeFromLeft(130).reduced(0, 2));

    const int r = body.getHeight();
    reverbDisplay.setBounds(body.removeFromTop(std::min(r, kReverbDisplayFullHeight)));
    body.removeFromTop(4);
    // Type and division share one row to leave more height for the ten sliders. Together they take
    // 298 pixels, and in a narrower body the division box is the first to shrink.
    auto typeRow = body.removeFromTop(28);
    reverbTypeCaption.setBounds(typeRow.removeFromLeft(40));
    reverbTypeBox.setBounds(typeRow.removeFromLeft(110).reduced(0, 2));
    typeRow.removeFromLeft(12);
    reverbDivisionCaption.setBounds(typeRow.removeFromLeft(36));
    reverbDivisionBox.setBounds(typeRow.removeFromLeft(100).reduced(0, 2));
    layOutSliderRows(body, reverbRows);
}
