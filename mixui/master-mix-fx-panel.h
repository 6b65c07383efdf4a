#pragma once

#include "fx/eq-settings.h"
#include "mixui/delay-rhythm-display.h"
#include "mixui/gain-reduction-meter.h"
#include "mixui/limiter-meter-display.h"
#include "mixui/panel-sheet.h"
#include "mixui/parametric-eq-graph.h"
#include "mixui/reverb-tail-display.h"
#include "mixui/typed-number-slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The overlay that edits the master bus effects: a dimmed backdrop and a bottom sheet with
    one page per effect. The EQ page edits the panel's own equaliser state and reports each
    edit; the other pages are attached to the processor's parameters, so they always show
    what the host, a project or a preset left there. */
class MasterMixFxPanel : public juce::Component, public juce::Timer
{
public:
    enum Slot
    {
        eq = 0,
        compressor,
        delay,
        reverb,
        limiter,
    };

    std::function<void()> onResetCompressor;
    std::function<void()> onResetDelay;
    std::function<void()> onResetReverb;
    std::function<void()> onResetLimiter;
    std::function<void()> onClosed;
    std::function<void(const ParametricEqState&)> onEqChanged;

    explicit MasterMixFxPanel(juce::AudioProcessorValueTreeState& parameters);
    ~MasterMixFxPanel() override;

    /** Shows a page and fades the panel in from wherever the fade is. */
    void showSlot(int slot);
    /** Fades the panel out; a panel already hidden just stays hidden. */
    void close();

    /** Used by the owner after it has written eqState. */
    void refreshEqGraph();
    void loadSelectedBand();

    int getCurrentSlot() const { return currentSlot; }
    float getAlpha() const { return fade.alpha; }
    bool isShown() const { return fade.shown; }
    bool isAnimating() const { return fade.animating; }
    int attachmentCount() const;

    /** A row of a page: its caption and a horizontal slider with an editable text box, both
        added hidden; the page sets the range or attaches the slider to its parameter. */
    void addSliderRow(juce::Label& label, juce::Slider& slider, const juce::String& text, const juce::String& tooltip);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    /** One 16 ms fade tick. */
    void timerCallback() override;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    int currentSlot = eq;
    panelsheet::SheetFade fade;

public:
    /** The master EQ being edited; the owner loads the processor's into it before page 0 shows. */
    ParametricEqState eqState;
    int selectedBand = 0;

private:
    bool loading = false;

    juce::Label titleLabel;
    juce::TextButton doneButton;
    ParametricEqGraph eqGraph;

    juce::TextButton addBandButton;
    juce::TextButton deleteBandButton;
    juce::TextButton eqResetButton;
    juce::TextButton eqBypassButton;
    juce::ComboBox eqPresetBox;
    juce::ComboBox bandTypeBox;
    juce::ComboBox slopeBox;
    juce::ToggleButton bandBypassButton;
    juce::Label typeLabel;
    juce::Label freqLabel;
    juce::Label gainLabel;
    juce::Label qLabel;
    juce::Label slopeLabel;
    juce::Label eqPresetsLabel;
    TypedNumberSlider freqSlider;
    TypedNumberSlider gainSlider;
    TypedNumberSlider qSlider;

public:
    GainReductionMeter compMeter;

private:
    juce::TextButton compResetButton;
    juce::TextButton compBypassButton;
    std::array<juce::Label, 7> compLabels;
    std::array<TypedNumberSlider, 7> compSliders;

public:
    DelayRhythmDisplay delayDisplay;

private:
    juce::TextButton delayResetButton;
    juce::TextButton delayBypassButton;
    juce::TextButton delaySyncButton;
    juce::TextButton delayPingPongButton;
    juce::Label delayPresetsLabel;
    juce::Label delayDivisionLabel;
    juce::ComboBox delayPresetBox;
    juce::ComboBox delayDivisionBox;
    std::array<juce::Label, 7> delayLabels;
    std::array<TypedNumberSlider, 7> delaySliders;

public:
    ReverbTailDisplay reverbDisplay;

private:
    juce::TextButton reverbResetButton;
    juce::TextButton reverbBypassButton;
    juce::TextButton reverbSyncButton;
    juce::Label reverbPresetsLabel;
    juce::Label reverbTypeLabel;
    juce::Label reverbDivisionLabel;
    juce::ComboBox reverbPresetBox;
    juce::ComboBox reverbTypeBox;
    juce::ComboBox reverbDivisionBox;
    std::array<juce::Label, 10> reverbLabels;
    std::array<TypedNumberSlider, 10> reverbSliders;

public:
    LimiterMeterDisplay limiterMeter;

private:
    juce::TextButton limiterResetButton;
    juce::TextButton limiterBypassButton;
    juce::TextButton limiterTruePeakButton;
    juce::TextButton limiterAutoReleaseButton;
    juce::Label limiterPresetsLabel;
    juce::ComboBox limiterPresetBox;
    std::array<juce::Label, 6> limiterLabels;
    std::array<TypedNumberSlider, 6> limiterSliders;

    // Declared after every control, so they let go of the controls before the controls go.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;

    std::array<std::vector<juce::Component*>, 5> pageControls;

    void buildEqPage();
    void buildCompressorPage();
    void buildDelayPage();
    void buildReverbPage();
    void buildLimiterPage();
    void attachSlider(juce::Slider& slider, const char* parameterId);
    void attachButton(juce::Button& button, const char* parameterId);
    void attachChoiceBox(juce::ComboBox& box, const char* parameterId);

    void commitEq();
    void commitEqAndLoad();
    void setBandSlidersFromState();
    void layOutEqPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body);
    void layOutCompressorPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body);
    void layOutDelayPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body);
    void layOutReverbPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body);
    void layOutLimiterPage(juce::Rectangle<int> buttons, juce::Rectangle<int> body);
    bool isBandInUse(int band) const;
    int sheetHeight() const;
};
