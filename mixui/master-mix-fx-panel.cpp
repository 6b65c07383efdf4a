/*
 * Runs a sliding sheet with one page each for the master EQ, compressor, delay, reverb and
 * limiter. The constructor builds all pages once and binds the last four to the parameter tree
 * through attachments; showSlot then only switches visibility and starts the fade. The EQ has no
 * attachments: its controls and graph edit eqState, and commitEq cleans that state, reports it
 * through onEqChanged and redraws the graph. The loading flag marks moments when code, not the
 * user, fills the EQ controls. While the fade runs, timerCallback lays the sheet out again on each
 * tick.
 */
#include "mixui/master-mix-fx-panel.h"

#include "theme/theme-palette.h"
#include "fx/fx-presets.h"
#include "mixui/effect-display-model.h"
#include "mixui/eq-graph-model.h"
#include "mixui/master-mix-fx-rules.h"
#include "mixui/panel-controls.h"
#include "mixui/panel-eq-edits.h"
#include "mixui/panel-parameter-writes.h"
#include "mixui/panel-sheet.h"

#include <algorithm>

namespace
{
using namespace panelcontrols;

constexpr double graphSampleRate = 44100.0;
constexpr int gripSpace = 10;
constexpr int headerHeight = 32;
// Wider than the DONE button by 8 px, which is the space kept between title and button.
constexpr int titleRightSpace = 80;
constexpr int doneWidth = 72;
constexpr int sectionGap = 6;
constexpr int buttonRowHeight = 28;
constexpr int presetsLabelWidth = 48;

/** A bound slider row: its caption, the parameter it follows, its own suffix and its tip. */
struct BoundRow
{
    // Serves as the caption and also as the slider's component ID, so changing it changes both.
    const char* text;
    const char* parameterId;
    const char* suffix;
    const char* tooltip;
};

// Position ties a row to its slider: entry i describes compSliders[i] and is bound to it in the
// constructor. The order is also the order on the page from top to bottom.
constexpr std::array<BoundRow, 7> compressorRows { {
    { "THRESH", "fxCompThresh", "", "Compressor threshold (dB)." },
    { "RATIO", "fxCompRatio", "", "Compressor ratio (1:1 to 20:1)." },
    { "ATTACK", "fxCompAttack", "", "Attack time (ms)." },
    { "RELEASE", "fxCompRelease", "", "Release time (ms)." },
    { "GAIN", "fxCompMakeup", "", "Makeup gain (dB)." },
    { "KNEE", "fxCompKnee", "", "Soft knee width (dB). 0 = hard." },
    { "MIX", "fxCompMix", "", "Dry/wet mix (0 = dry, 1 = compressed)." },
} };

// A new row needs room in delayLabels and delaySliders as well; makeBoundRows takes one count for
// all three arrays, so unequal sizes do not compile.
constexpr std::array<BoundRow, 7> delayRows { {
    { "TIME", "fxDelayTime", " ms", "Delay time (ms). Free time when SYNC off." },
    { "FEEDBACK", "fxDelayFeedback", "", "Feedback 0-95%. Stable repeats only." },
    { "MIX", "fxDelayMix", "", "Equal-power dry/wet." },
    { "WIDTH", "fxDelayWidth", "", "0 mono to 1 stereo; up to 1.5 wide." },
    { "LOW CUT", "fxDelayLowCut", " Hz", "HPF in feedback path. 0 = OFF." },
    { "HIGH CUT", "fxDelayHighCut", " Hz", "LPF in feedback path. 20k = OFF." },
    { "OUTPUT", "fxDelayOutput", " dB", "Modest delay output gain (dB)." },
} };

constexpr std::array<BoundRow, 10> reverbRows { {
    { "PRE-DELAY", "fxReverbPreDelay", " ms", "Pre-delay 0-250 ms (free) or tempo sync." },
    { "DECAY", "fxReverbDecay", " s", "Reverb decay time (seconds)." },
    { "SIZE", "fxReverbRoom", "", "Perceived space via structure/timing." },
    { "DAMPING", "fxReverbDamp", "", "HF decay in feedback — darker tails." },
    { "LOW CUT", "fxReverbLowCut", " Hz", "HPF on reverb path only. 0 = OFF." },
    { "HIGH CUT", "fxReverbHighCut", " Hz", "LPF on reverb path only. 20k = OFF." },
    { "WIDTH", "fxReverbWidth", "", "Wet stereo width. 0 mono to 1 stereo." },
    { "EARLY REFLECTIONS", "fxReverbEarly", "", "Early reflections vs diffuse tail." },
    { "MIX", "fxReverbWet", "", "Equal-power dry/wet." },
    { "OUTPUT", "fxReverbOutput", " dB", "Modest reverb output (dB)." },
} };

constexpr std::array<BoundRow, 6> limiterRows { {
    { "INPUT", "fxLimitInput", "", "Input / drive (−12…+18 dB). 0 = neutral." },
    { "CEILING", "fxLimitCeiling", "", "Output ceiling (dBFS). Peaks limited to this level." },
    { "RELEASE", "fxLimitRelease", "", "Gain-reduction release (20–1000 ms)." },
    { "LOOKAHEAD", "fxLimitLookahead", "", "Lookahead delay (0–10 ms) for transient control." },
    { "STEREO LINK", "fxLimitStereoLink", "", "0% independent … 100% fully linked." },
    { "OUTPUT", "fxLimitOutput", "", "Post-GR makeup (−12…+3 dB). Re-ceilinged — cannot defeat ceiling." },
} };

// Some tooltips hold characters outside ASCII, such as dashes, which the plain juce::String
// constructor for char pointers does not decode.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Sets up one label and slider per row and appends them to the page list. The build functions must
// assign their list before calling this, since an assignment afterwards would drop the rows and
// showSlot would no longer switch them. No range is set here; the attachment brings it from the
// parameter.
template <size_t count>
void makeBoundRows(MasterMixFxPanel& panel, const std::array<BoundRow, count>& rows, std::array<juce::Label, count>& labels,
                   std::array<TypedNumberSlider, count>& sliders, std::vector<juce::Component*>& page)
{
    for (size_t i = 0; i < count; ++i)
    {
        panel.addSliderRow(labels[i], sliders[i], rows[i].text, utf8(rows[i].tooltip));
        sliders[i].setTextValueSuffix(rows[i].suffix);
        sliders[i].setComponentID(rows[i].text);
    }
    for (auto& label : labels)
        page.push_back(&label);
    for (auto& slider : sliders)
        page.push_back(&slider);
}

template <size_t count>
void placeRows(juce::Rectangle<int>& body, std::array<juce::Label, count>& labels, std::array<TypedNumberSlider, count>& sliders)
{
    for (size_t i = 0; i < count; ++i)
        placeSliderRow(body, labels[i], sliders[i]);
}

// Item 1 is the resting entry and presets start at 2. After the writes the box returns to item 1,
// so the same preset can be picked again; doing that without notification keeps onChange from
// running a second time.
void applyPreset(juce::ComboBox& box, juce::AudioProcessorValueTreeState& state,
                 const std::function<std::vector<panelparameters::ParameterWrite>(const juce::String&)>& writesFor)
{
    if (box.getSelectedId() < 2)
        return;
    panelparameters::writeParameters(state, writesFor(box.getText()));
    box.setSelectedId(1, juce::dontSendNotification);
}
} // namespace

// Keeps a reference to the parameter tree, which must therefore outlive the panel. Pages are built
// before anything is attached, because an attachment sets its control's value and the control
// should be ready by then.
MasterMixFxPanel::MasterMixFxPanel(juce::AudioProcessorValueTreeState& parameters)
    : parameterState(parameters)
{
    titleLabel.setColour(juce::Label::textColourId, theme::text);
    titleLabel.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(titleLabel);
    makeDarkButton(*this, doneButton, "DONE");
    // DONE belongs to no page list, so showSlot never switches it and it is made visible here
    // once.
    doneButton.setVisible(true);
    doneButton.onClick = [this] { close(); };

    buildEqPage();
    buildCompressorPage();
    buildDelayPage();
    buildReverbPage();
    buildLimiterPage();

    // Attachments follow the pages' order: compressor, delay, reverb, limiter.
    for (size_t i = 0; i < compressorRows.size(); ++i)
        attachSlider(compSliders[i], compressorRows[i].parameterId);
    attachButton(compBypassButton, "fxCompBypass");
    for (size_t i = 0; i < delayRows.size(); ++i)
        attachSlider(delaySliders[i], delayRows[i].parameterId);
    attachButton(delayBypassButton, "fxDelayBypass");
    attachButton(delaySyncButton, "fxDelaySync");
    attachButton(delayPingPongButton, "fxDelayPingPong");
    attachChoiceBox(delayDivisionBox, "fxDelayDivision");
    for (size_t i = 0; i < reverbRows.size(); ++i)
        attachSlider(reverbSliders[i], reverbRows[i].parameterId);
    attachButton(reverbBypassButton, "fxReverbBypass");
    attachButton(reverbSyncButton, "fxReverbSync");
    attachChoiceBox(reverbTypeBox, "fxReverbType");
    attachChoiceBox(reverbDivisionBox, "fxReverbDivision");
    for (size_t i = 0; i < limiterRows.size(); ++i)
        attachSlider(limiterSliders[i], limiterRows[i].parameterId);
    attachButton(limiterBypassButton, "fxLimitBypass");
    attachButton(limiterTruePeakButton, "fxLimitTruePeak");
    attachButton(limiterAutoReleaseButton, "fxLimitAutoRelease");

    // The panel takes clicks itself as well as its children; mouseDown needs them to notice a
    // click beside the sheet.
    setInterceptsMouseClicks(true, true);
    setVisible(false);
}

MasterMixFxPanel::~MasterMixFxPanel()
{
    // Attachments refer to both the controls and the parameters. Clearing them in the body removes
    // them while all controls still exist, whatever order the members are destroyed in, and
    // stopping the timer first rules out a further tick.
    stopTimer();
    sliderAttachments.clear();
    buttonAttachments.clear();
    comboAttachments.clear();
}

// Builds the EQ controls and wires every gesture to eqState. Handlers that touch one band check
// isBandInUse or rely on the result of a paneleq function, and each edit ends in commitEq, or in
// commitEqAndLoad when the controls must be filled again.
void MasterMixFxPanel::buildEqPage()
{
    auto& page = pageControls[eq];
    addChildComponent(eqGraph);
    makeAccentButton(*this, addBandButton, "+ EQ", "Add Bell band (max 8).");
    makeDarkButton(*this, deleteBandButton, "DEL", "Delete selected band.");
    makeDarkButton(*this, eqResetButton, "RESET", "Reset EQ to flat.");
    makeToggle(*this, eqBypassButton, "BYPASS", "Bypass entire master EQ.");
    makeChoiceBox(*this, eqPresetBox, paneleq::presetItems());
    makeChoiceBox(*this, bandTypeBox, paneleq::typeItems());
    makeChoiceBox(*this, slopeBox, paneleq::slopeItems());
    makeTickToggle(*this, bandBypassButton, "BAND BYPASS");
    makeSectionLabel(*this, typeLabel, "TYPE");
    addSliderRow(freqLabel, freqSlider, "FREQ", "Band frequency (Hz).");
    addSliderRow(gainLabel, gainSlider, "GAIN", "Band gain (dB).");
    addSliderRow(qLabel, qSlider, "Q", "Bandwidth / resonance (0.1-20). Wheel or Alt-drag on node.");
    makeSectionLabel(*this, slopeLabel, "SLOPE");
    makeSectionLabel(*this, eqPresetsLabel, "PRESETS");
    freqSlider.setComponentID("FREQ");
    gainSlider.setComponentID("GAIN");
    qSlider.setComponentID("Q");
    eqPresetBox.setComponentID("PRESETS");
    bandTypeBox.setComponentID("TYPE");
    slopeBox.setComponentID("SLOPE");

    // These sliders have no parameter to take a range from, so it is set here, matching the
    // graph's axes and Q limits. The skew puts newBandFrequency at the middle of the slider's
    // travel, giving low frequencies more room.
    freqSlider.setRange(20.0, 20000.0, 0.1);
    freqSlider.setSkewFactorFromMidPoint(paneleq::newBandFrequency);
    gainSlider.setRange(-24.0, 24.0, 0.01);
    qSlider.setRange(0.1, 20.0, 0.01);

    // showSlot shows and hides exactly what is listed, so a control left out would not follow page
    // changes. The slope and gain controls are listed too; refreshEqGraph narrows their visibility
    // afterwards.
    page = { &eqGraph,   &addBandButton, &deleteBandButton, &eqResetButton, &eqBypassButton, &eqPresetBox,
             &bandTypeBox, &slopeBox,    &bandBypassButton, &typeLabel,     &freqLabel,      &gainLabel,
             &qLabel,    &slopeLabel,    &eqPresetsLabel,   &freqSlider,    &gainSlider,     &qSlider };

    // Selecting changes no sound setting, so this loads the controls without committing.
    eqGraph.onBandSelected = [this](int band) {
        selectedBand = band;
        loadSelectedBand();
    };
    eqGraph.onBandMoved = [this](int band, float frequency, float gain) {
        if (!isBandInUse(band))
            return;
        eqState.bands[band].freq = frequency;
        eqState.bands[band].gain = gain;
        selectedBand = band;
        {
            // The flag is up only for this block and falls back before commitEq. Setting the
            // sliders here, rather than reloading the whole band, is enough because a drag changes
            // just these two values.
            const juce::ScopedValueSetter<bool> settingControls(loading, true);
            freqSlider.setValue(frequency, juce::dontSendNotification);
            gainSlider.setValue(gain, juce::dontSendNotification);
        }
        commitEq();
    };
    eqGraph.onBandQChanged = [this](int band, float q) {
        if (!isBandInUse(band))
            return;
        eqState.bands[band].q = q;
        selectedBand = band;
        {
            const juce::ScopedValueSetter<bool> settingControls(loading, true);
            qSlider.setValue(q, juce::dontSendNotification);
        }
        commitEq();
    };
    eqGraph.onAddBand = [this](float frequency, float gain) {
        // A negative result means that no band was added, so the selection and the owner are left
        // alone.
        const int added = paneleq::addBand(eqState, frequency, gain);
        if (added < 0)
            return;
        selectedBand = added;
        commitEqAndLoad();
    };
    eqGraph.onBandReset = [this](int band) {
        if (!paneleq::resetBand(eqState, band))
            return;
        selectedBand = band;
        commitEqAndLoad();
    };

    addBandButton.onClick = [this] {
        const int added = paneleq::addBand(eqState, paneleq::newBandFrequency, 0.0f);
        if (added < 0)
            return;
        selectedBand = added;
        commitEqAndLoad();
    };
    deleteBandButton.onClick = [this] {
        // The result is the band to select next; a negative one means nothing was deleted.
        const int next = paneleq::deleteBand(eqState, selectedBand);
        if (next < 0)
            return;
        selectedBand = next;
        commitEqAndLoad();
    };
    eqResetButton.onClick = [this] {
        paneleq::resetToFlat(eqState);
        selectedBand = 0;
        commitEqAndLoad();
    };
    eqBypassButton.onClick = [this] {
        eqState.bypass = eqBypassButton.getToggleState();
        commitEq();
    };
    eqPresetBox.onChange = [this] {
        if (loading || eqPresetBox.getSelectedId() < 2)
            return;
        // A preset replaces the whole state, bypass flag and band count included, so the selection
        // goes back to the first band.
        eqState = eqPresetFromName(eqPresetBox.getText());
        selectedBand = 0;
        // Returns to the resting item, as applyPreset does for the other pages; this box has its
        // own handler because its presets go into eqState and not into parameters.
        eqPresetBox.setSelectedId(1, juce::dontSendNotification);
        commitEqAndLoad();
    };
    bandTypeBox.onChange = [this] {
        if (loading || !isBandInUse(selectedBand))
            return;
        eqState.bands[selectedBand].type = paneleq::typeForItem(bandTypeBox.getSelectedId());
        // The type decides whether gain and slope apply, and the controls are filled again from
        // the state as it stands after cleaning.
        commitEqAndLoad();
    };
    slopeBox.onChange = [this] {
        if (loading || !isBandInUse(selectedBand))
            return;
        eqState.bands[selectedBand].slope = paneleq::slopeForItem(slopeBox.getSelectedId());
        commitEq();
    };
    bandBypassButton.onClick = [this] {
        if (loading || !isBandInUse(selectedBand))
            return;
        eqState.bands[selectedBand].bypass = bandBypassButton.getToggleState();
        commitEq();
    };
    for (auto* slider : { &freqSlider, &gainSlider, &qSlider })
        slider->onValueChange = [this] { setBandSlidersFromState(); };
}

// Copies all three sliders into the selected band, whichever of them moved. The loading check
// matters for that reason: during a load the frequency may already be the new band's while the
// gain still shows the old one's, and a copy at that point would mix two bands.
void MasterMixFxPanel::setBandSlidersFromState()
{
    if (loading || !isBandInUse(selectedBand))
        return;
    auto& band = eqState.bands[selectedBand];
    band.freq = static_cast<float>(freqSlider.getValue());
    band.gain = static_cast<float>(gainSlider.getValue());
    band.q = static_cast<float>(qSlider.getValue());
    commitEq();
}

// The page list is assigned first and then extended by makeBoundRows. Reset changes nothing here
// by itself: it only calls the owner's callback, and does nothing when none is set.
void MasterMixFxPanel::buildCompressorPage()
{
    auto& page = pageControls[compressor];
    addChildComponent(compMeter);
    makeDarkButton(*this, compResetButton, "RESET", "Reset this compressor to master defaults.");
    makeToggle(*this, compBypassButton, "BYPASS", "Bypass master compressor (settings preserved).");
    page = { &compMeter, &compResetButton, &compBypassButton };
    makeBoundRows(*this, compressorRows, compLabels, compSliders, page);
    compResetButton.onClick = [this] {
        if (onResetCompressor)
            onResetCompressor();
    };
}

// The division box starts empty; attachChoiceBox later fills it from the parameter's own choices,
// so the names are kept in one place.
void MasterMixFxPanel::buildDelayPage()
{
    auto& page = pageControls[delay];
    addChildComponent(delayDisplay);
    makeDarkButton(*this, delayResetButton, "RESET", "Reset this master delay only.");
    makeToggle(*this, delayBypassButton, "BYPASS", "Bypass master delay (settings preserved, immediate stop).");
    makeToggle(*this, delaySyncButton, "SYNC", "Tempo sync to project BPM.");
    makeToggle(*this, delayPingPongButton, "PING-PONG", "True stereo ping-pong (L-R-L).");
    makeSectionLabel(*this, delayPresetsLabel, "PRESETS");
    makeSectionLabel(*this, delayDivisionLabel, "DIV");
    makeChoiceBox(*this, delayPresetBox, masterfx::delayPresetItems());
    makeChoiceBox(*this, delayDivisionBox, {});
    delayPresetBox.setComponentID("PRESETS");
    delayDivisionBox.setComponentID("DIV");
    page = { &delayDisplay,      &delayResetButton,   &delayBypassButton, &delaySyncButton, &delayPingPongButton,
             &delayPresetsLabel, &delayDivisionLabel, &delayPresetBox,    &delayDivisionBox };
    makeBoundRows(*this, delayRows, delayLabels, delaySliders, page);
    delayResetButton.onClick = [this] {
        if (onResetDelay)
            onResetDelay();
    };
    // A chosen preset is looked up by its shown name and turned into parameter writes, not into
    // slider moves.
    delayPresetBox.onChange = [this] {
        if (!loading)
            applyPreset(delayPresetBox, parameterState,
                        [](const juce::String& name) { return masterfx::delayPresetWrites(delayPresetFromName(name)); });
    };
}

// Follows the delay page's pattern, with two boxes, type and division, that stay empty until the
// constructor attaches them.
void MasterMixFxPanel::buildReverbPage()
{
    auto& page = pageControls[reverb];
    addChildComponent(reverbDisplay);
    makeDarkButton(*this, reverbResetButton, "RESET", "Reset this master reverb only.");
    makeToggle(*this, reverbBypassButton, "BYPASS", "Bypass master reverb (settings preserved, dry transparent).");
    makeToggle(*this, reverbSyncButton, "SYNC", "Tempo sync pre-delay to project BPM.");
    makeSectionLabel(*this, reverbPresetsLabel, "PRESETS");
    makeSectionLabel(*this, reverbTypeLabel, "TYPE");
    makeSectionLabel(*this, reverbDivisionLabel, "DIV");
    makeChoiceBox(*this, reverbPresetBox, masterfx::reverbPresetItems());
    makeChoiceBox(*this, reverbTypeBox, {});
    makeChoiceBox(*this, reverbDivisionBox, {});
    reverbPresetBox.setComponentID("PRESETS");
    reverbTypeBox.setComponentID("TYPE");
    reverbDivisionBox.setComponentID("DIV");
    page = { &reverbDisplay,       &reverbResetButton, &reverbBypassButton, &reverbSyncButton,
             &reverbPresetsLabel,  &reverbTypeLabel,   &reverbDivisionLabel, &reverbPresetBox,
             &reverbTypeBox,       &reverbDivisionBox };
    makeBoundRows(*this, reverbRows, reverbLabels, reverbSliders, page);
    reverbResetButton.onClick = [this] {
        if (onResetReverb)
            onResetReverb();
    };
    reverbPresetBox.onChange = [this] {
        if (!loading)
            applyPreset(reverbPresetBox, parameterState,
                        [](const juce::String& name) { return masterfx::reverbPresetWrites(reverbPresetFromName(name)); });
    };
}

// Builds the limiter page in the same order as the others: controls, page list, bound rows, then
// the reset and preset handlers.
void MasterMixFxPanel::buildLimiterPage()
{
    auto& page = pageControls[limiter];
    addChildComponent(limiterMeter);
    makeDarkButton(*this, limiterResetButton, "RESET", "Reset master limiter to defaults.");
    makePlainToggle(*this, limiterBypassButton, "BYPASS", "Bypass limiter (dry transparent).");
    makePlainToggle(*this, limiterTruePeakButton, "TRUE PEAK", utf8("4× true-peak / ISP detection."));
    makePlainToggle(*this, limiterAutoReleaseButton, "AUTO REL", "Program-dependent release assist.");
    makeSectionLabel(*this, limiterPresetsLabel, "PRESETS");
    makeChoiceBox(*this, limiterPresetBox, masterfx::limiterPresetItems());
    limiterPresetBox.setComponentID("PRESETS");
    page = { &limiterMeter,          &limiterResetButton,       &limiterBypassButton, &limiterTruePeakButton,
             &limiterAutoReleaseButton, &limiterPresetsLabel,   &limiterPresetBox };
    makeBoundRows(*this, limiterRows, limiterLabels, limiterSliders, page);
    limiterResetButton.onClick = [this] {
        if (onResetLimiter)
            onResetLimiter();
    };
    limiterPresetBox.onChange = [this] {
        if (!loading)
            applyPreset(limiterPresetBox, parameterState,
                        [](const juce::String& name) { return masterfx::limiterPresetWrites(limiterPresetFromName(name)); });
    };
}

// An ID the tree does not know is passed over, which leaves the slider usable but bound to
// nothing. The check is needed because an attachment expects its parameter to exist.
void MasterMixFxPanel::attachSlider(juce::Slider& slider, const char* parameterId)
{
    if (parameterState.getParameter(parameterId) != nullptr)
        sliderAttachments.push_back(
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(parameterState, parameterId, slider));
}

void MasterMixFxPanel::attachButton(juce::Button& button, const char* parameterId)
{
    if (parameterState.getParameter(parameterId) != nullptr)
        buttonAttachments.push_back(
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(parameterState, parameterId, button));
}

// The items must be in the box before the attachment is made, because it picks the current entry
// by position. They keep the parameter's order, and IDs start at 1 because JUCE uses 0 for no
// selection. A missing parameter and one of another kind both end as a null pointer here, leaving
// the box as it was.
void MasterMixFxPanel::attachChoiceBox(juce::ComboBox& box, const char* parameterId)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameterState.getParameter(parameterId));
    if (choice == nullptr)
        return;
    box.clear(juce::dontSendNotification);
    box.addItemList(choice->choices, 1);
    comboAttachments.push_back(
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(parameterState, parameterId, box));
}

// Counts the bindings that were really made. With every parameter present that is 30 sliders, 9
// buttons and 3 boxes, 42 in all; a lower number shows that an ID was not found.
int MasterMixFxPanel::attachmentCount() const
{
    return static_cast<int>(sliderAttachments.size() + buttonAttachments.size() + comboAttachments.size());
}

// Opens the panel on one page, or switches the page of an open panel. A slot below the EQ opens
// the EQ and one above the limiter opens the limiter, so currentSlot is always a valid index into
// pageControls.
void MasterMixFxPanel::showSlot(int slot)
{
    currentSlot = std::clamp(slot, static_cast<int>(eq), static_cast<int>(limiter));
    for (size_t page = 0; page < pageControls.size(); ++page)
        for (auto* control : pageControls[page])
            control->setVisible(static_cast<int>(page) == currentSlot);

    titleLabel.setText(masterfx::pageTitle(currentSlot), juce::dontSendNotification);
    if (currentSlot == eq)
    {
        // Must follow the visibility loop, which shows every EQ control; this hides gain and slope
        // again where the band has none. It is called before loadSelectedBand because that one
        // returns early when no usable band is selected.
        refreshEqGraph();
        loadSelectedBand();
    }
    // Only the display on the shown page is active; the other three are switched off in the same
    // pass.
    compMeter.setActive(currentSlot == compressor);
    delayDisplay.setActive(currentSlot == delay);
    reverbDisplay.setActive(currentSlot == reverb);
    limiterMeter.setActive(currentSlot == limiter);

    // Visibility comes before resized, which returns at once for a hidden panel. The explicit call
    // is needed because changing the page need not change the panel's own bounds, yet the new page
    // still has to be laid out.
    setVisible(true);
    toFront(false);
    fade.open();
    startTimer(panelsheet::fadeIntervalMs);
    resized();
    repaint();
}

// When fade.close() returns false the panel is hidden on the spot. Otherwise the timer runs the
// fade, and timerCallback hides the panel at the end and reports it through onClosed.
void MasterMixFxPanel::close()
{
    if (!fade.close())
    {
        setVisible(false);
        return;
    }
    startTimer(panelsheet::fadeIntervalMs);
}

void MasterMixFxPanel::timerCallback()
{
    // A true result ends the animation, in either direction. An alpha of 0 or less tells a
    // finished closing from a finished opening; after an opening the code goes on to one last
    // layout at the final position.
    if (fade.tick())
    {
        stopTimer();
        if (fade.alpha <= 0.0f)
        {
            setVisible(false);
            // A hidden panel polls nothing; the next showSlot activates its page's display again.
            compMeter.setActive(false);
            delayDisplay.setActive(false);
            reverbDisplay.setActive(false);
            limiterMeter.setActive(false);
            if (onClosed)
                onClosed();
            return;
        }
    }
    // The sheet's top depends on the fade, so the controls have to move along with the painted
    // background on each tick.
    resized();
    repaint();
}

// Cleans the state before anyone sees it, so the owner and the graph work from the same values.
// Edits that come from the sliders stop here; loading them again would set the control the user is
// holding.
void MasterMixFxPanel::commitEq()
{
    sanitiseEqParams(eqState);
    if (onEqChanged)
        onEqChanged(eqState);
    refreshEqGraph();
}

// For edits made elsewhere than in the band's sliders, such as adding, deleting or resetting a
// band, after which the controls would show old values.
void MasterMixFxPanel::commitEqAndLoad()
{
    commitEq();
    loadSelectedBand();
}

void MasterMixFxPanel::refreshEqGraph()
{
    // The graph gets a copy, which is cleaned separately because eqState may have been changed
    // without passing through commitEq. The curve is computed for the fixed graphSampleRate,
    // whatever rate the audio runs at.
    eqGraph.state = eqState;
    sanitiseEqParams(eqGraph.state);
    eqGraph.sampleRate = graphSampleRate;
    // Only the graph's selection is clamped; selectedBand itself stays as it is, so the checks
    // below still test it.
    eqGraph.selectedBand = paneleq::clampedSelection(selectedBand, eqGraph.state.numBands);
    eqGraph.repaint();

    const int n = eqState.numBands;
    addBandButton.setEnabled(n < maxEqBands);
    // The last band cannot be deleted, and at maxEqBands no further one can be added.
    deleteBandButton.setEnabled(n > 1);
    eqBypassButton.setToggleState(eqState.bypass, juce::dontSendNotification);

    const bool hasBand = isBandInUse(selectedBand);
    // Without this test a refresh during another page would bring the slope and gain controls up
    // there.
    const bool onPage = currentSlot == eq;
    const bool hasSlope = hasBand && paneleq::bandHasSlope(eqState.bands[selectedBand].type);
    slopeLabel.setVisible(hasSlope && onPage);
    slopeBox.setVisible(hasSlope && onPage);
    const bool hasGain = hasBand && eqBandHasGain(eqState.bands[selectedBand]);
    gainSlider.setEnabled(hasGain);
    gainSlider.setVisible(hasGain && onPage);
    gainLabel.setVisible(hasGain && onPage);
}

// Fills the band controls from eqState. Nothing is sent back: the setters are silent and the
// loading flag stops the handlers as well. With no usable selection the controls keep what they
// show.
void MasterMixFxPanel::loadSelectedBand()
{
    if (!isBandInUse(selectedBand))
        return;
    const auto& band = eqState.bands[selectedBand];
    {
        const juce::ScopedValueSetter<bool> settingControls(loading, true);
        freqSlider.setValue(band.freq, juce::dontSendNotification);
        gainSlider.setValue(band.gain, juce::dontSendNotification);
        qSlider.setValue(band.q, juce::dontSendNotification);
        bandTypeBox.setSelectedId(paneleq::itemForType(band.type), juce::dontSendNotification);
        slopeBox.setSelectedId(paneleq::itemForSlope(band.slope), juce::dontSendNotification);
        bandBypassButton.setToggleState(band.bypass, juce::dontSendNotification);
    }
    // Runs after the flag has been restored, and brings the graph's selected node and the visible
    // controls into line with the band.
    refreshEqGraph();
}

// The owner writes eqState directly, so a band index is checked against the band array too.
bool MasterMixFxPanel::isBandInUse(int band) const
{
    return band >= 0 && band < std::min(eqState.numBands, maxEqBands);
}

// Gives makeBoundRows, a free function, the same way of adding a row that buildEqPage uses.
void MasterMixFxPanel::addSliderRow(juce::Label& label, juce::Slider& slider, const juce::String& text,
                                    const juce::String& tooltip)
{
    makeSliderRow(*this, label, slider, text, tooltip);
}

// Depends on the current page as well as on the panel's height, so a page change can move the
// sheet's top edge; paint, resized and mouseDown all ask here to stay in agreement.
int MasterMixFxPanel::sheetHeight() const
{
    return masterfx::sheetHeight(currentSlot, getHeight());
}

void MasterMixFxPanel::mouseDown(const juce::MouseEvent& event)
{
    // Measured against the sheet's present position, so it also holds during the fade. If the top
    // is at 300, a click at 299 closes the panel and one at 300 does not.
    if (event.y >= panelsheet::sheetTop(getHeight(), fade.alpha, sheetHeight()))
        return;
    close();
}

void MasterMixFxPanel::paint(juce::Graphics& g)
{
    const int height = sheetHeight();
    panelsheet::paintSheet(g, getWidth(), panelsheet::sheetTop(getHeight(), fade.alpha, height), height, fade.alpha);
}

// Cuts the sheet from the top: grip 10, header 32, gap 6, buttons 28, gap 6. That is 82 px, so an
// inner area of 500 leaves 418 for the page. Only the current page is placed; the others get their
// bounds when showSlot calls this for them.
void MasterMixFxPanel::resized()
{
    if (!isVisible())
        return;
    const int height = sheetHeight();
    // The floor of 0.001 means the layout never asks for the position of a fully closed sheet.
    auto area = panelsheet::innerArea(getWidth(), panelsheet::sheetTop(getHeight(), std::max(fade.alpha, 0.001f), height),
                                      height);
    area.removeFromTop(gripSpace);
    auto header = area.removeFromTop(headerHeight);
    titleLabel.setBounds(header.withWidth(std::max(header.getWidth() - titleRightSpace, 0)));
    doneButton.setBounds(insetVertically(header.removeFromRight(doneWidth)));
    area.removeFromTop(sectionGap);
    auto buttons = area.removeFromTop(buttonRowHeight);
    area.removeFromTop(sectionGap);

    switch (currentSlot)
    {
        case eq: layOutEqPage(buttons, area); break;
        case compressor: layOutCompressorPage(buttons, area); break;
        case delay: layOutDelayPage(buttons, area); break;
        case reverb: layOutReverbPage(buttons, area); break;
        // showSlot keeps the slot within the pages, so the limiter is the one that arrives here.
        default: layOutLimiterPage(buttons, area); break;
    }
}

// The button row asks for 52 + 4 + 44 + 4 + 56 + 4 + 70 + 8 + 48 + 140 = 430 px. The rectangles
// are copies, so cutting them up does not affect the caller.
void MasterMixFxPanel::layOutEqPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body)
{
    placeFromLeft(buttons, addBandButton, 52);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, deleteBandButton, 44);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, eqResetButton, 56);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, eqBypassButton, 70);
    buttons.removeFromLeft(8);
    placeFromLeft(buttons, eqPresetsLabel, presetsLabelWidth, 0);
    placeFromLeft(buttons, eqPresetBox, 140);

    // Read before the first cut, since removeFromTop shrinks the body. The graph asks for two
    // fifths of it: 400 gives 160, and multiplying first keeps the whole-number division from
    // losing more than a pixel.
    const int v = body.getHeight();
    eqGraph.setBounds(body.removeFromTop(panelsheet::displayHeight(2 * v / 5, v, 140, 200)));
    body.removeFromTop(6);
    auto bandRow = body.removeFromTop(28);
    placeFromLeft(bandRow, typeLabel, 44, 0);
    placeFromLeft(bandRow, bandTypeBox, 120);
    bandRow.removeFromLeft(8);
    placeFromLeft(bandRow, slopeLabel, 48, 0);
    placeFromLeft(bandRow, slopeBox, 100);
    bandRow.removeFromLeft(8);
    // The last control takes whatever width the row has left after the earlier cuts.
    placeFromLeft(bandRow, bandBypassButton, bandRow.getWidth());
    body.removeFromTop(4);
    placeSliderRow(body, freqLabel, freqSlider);
    // Placed even while hidden, so the Q row stays where it is when the band type changes.
    placeSliderRow(body, gainLabel, gainSlider);
    placeSliderRow(body, qLabel, qSlider);
}

// The meter asks for a quarter of the body, 100 px of 400, and the seven slider rows follow in the
// order of compressorRows.
void MasterMixFxPanel::layOutCompressorPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body)
{
    placeFromLeft(buttons, compResetButton, 56);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, compBypassButton, 70);

    const int v = body.getHeight();
    compMeter.setBounds(body.removeFromTop(panelsheet::displayHeight(v / 4, v, 72, 110)));
    body.removeFromTop(6);
    placeRows(body, compLabels, compSliders);
}

// The button row is the delay's longest part, asking for 468 px with its gaps, because sync and
// ping-pong stand beside bypass and presets.
void MasterMixFxPanel::layOutDelayPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body)
{
    placeFromLeft(buttons, delayResetButton, 56);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, delayBypassButton, 70);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, delaySyncButton, 56);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, delayPingPongButton, 88);
    buttons.removeFromLeft(8);
    placeFromLeft(buttons, delayPresetsLabel, presetsLabelWidth, 0);
    placeFromLeft(buttons, delayPresetBox, 130);

    const int v = body.getHeight();
    // The activity bars are the display's point: it keeps its full height on every sheet.
    delayDisplay.setBounds(body.removeFromTop(std::min(v, kDelayDisplayFullHeight)));
    // From a body of 400 the display takes 112, this gap 4 and the division row 28, which leaves
    // 256 for seven sliders. A body of 112 or less goes wholly to the display.
    body.removeFromTop(4);
    auto divisionRow = body.removeFromTop(28);
    placeFromLeft(divisionRow, delayDivisionLabel, 36, 0);
    placeFromLeft(divisionRow, delayDivisionBox, 110);
    placeRows(body, delayLabels, delaySliders);
}

// Type and division share one row, so the ten sliders have as much height as possible.
void MasterMixFxPanel::layOutReverbPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body)
{
    placeFromLeft(buttons, reverbResetButton, 56);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, reverbBypassButton, 70);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, reverbSyncButton, 56);
    buttons.removeFromLeft(8);
    placeFromLeft(buttons, reverbPresetsLabel, presetsLabelWidth, 0);
    placeFromLeft(buttons, reverbPresetBox, 130);

    const int v = body.getHeight();
    // Like the delay display, this one gets its full height first: of 400 px it takes 120, and
    // after the gap and the choice row 248 remain for the sliders.
    reverbDisplay.setBounds(body.removeFromTop(std::min(v, kReverbDisplayFullHeight)));
    body.removeFromTop(4);
    auto choiceRow = body.removeFromTop(28);
    placeFromLeft(choiceRow, reverbTypeLabel, 40, 0);
    placeFromLeft(choiceRow, reverbTypeBox, 110);
    choiceRow.removeFromLeft(12);
    placeFromLeft(choiceRow, reverbDivisionLabel, 36, 0);
    placeFromLeft(choiceRow, reverbDivisionBox, 100);
    placeRows(body, reverbLabels, reverbSliders);
}

// Six slider rows are fewer than on the other bound pages, and the meter is given larger limits
// than the compressor's, 96 and 130 against 72 and 110.
void MasterMixFxPanel::layOutLimiterPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body)
{
    placeFromLeft(buttons, limiterResetButton, 64);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, limiterBypassButton, 70);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, limiterTruePeakButton, 84);
    buttons.removeFromLeft(4);
    placeFromLeft(buttons, limiterAutoReleaseButton, 72);
    buttons.removeFromLeft(8);
    placeFromLeft(buttons, limiterPresetsLabel, presetsLabelWidth, 0);
    placeFromLeft(buttons, limiterPresetBox, 140);

    const int v = body.getHeight();
    limiterMeter.setBounds(body.removeFromTop(panelsheet::displayHeight(v / 4, v, 96, 130)));
    body.removeFromTop(4);
    placeRows(body, limiterLabels, limiterSliders);
}
