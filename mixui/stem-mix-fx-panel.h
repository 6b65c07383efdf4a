#pragma once

#include "fx/fx-meter-snapshots.h"
#include "fx/stem-fx-params.h"
#include "mixui/delay-rhythm-display.h"
#include "mixui/gain-reduction-meter.h"
#include "mixui/limiter-meter-display.h"
#include "mixui/panel-sheet.h"
#include "mixui/parametric-eq-graph.h"
#include "mixui/reverb-tail-display.h"
#include "mixui/stem-slider-rows.h"
#include "mixui/typed-number-slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace stempage
{
constexpr int main = 0;
constexpr int eq = 1;
constexpr int compressor = 2;
constexpr int delay = 3;
constexpr int reverb = 4;
constexpr int limiter = 5;
constexpr int count = 6;
} // namespace stempage

/** Height of the panel's sheet on a page for a panel of the given height. */
int sheetHeightFor(int panelHeight, int page);

/** The overlay that edits one channel's mix settings: a dimmed backdrop with a sheet that
    slides up from the lower edge, holding the main page (enable, volume, module buttons) and
    one page per effect. It edits a working copy and reports every change; it owns no audio,
    and its displays read the chain only through the providers the owner hands it. Controls
    carry component ids ("eq.preset", "delay.MIX", ...) so that an owner's tests can reach them. */
class StemMixFxPanel : public juce::Component, public juce::Timer
{
public:
    StemMixFxPanel();
    ~StemMixFxPanel() override;

    std::function<void(TrackId, StemFxParams)> onParamsChanged;
    std::function<void(TrackId, float)> onVolumeChanged;
    std::function<void()> onClosed;
    std::function<CompMeterSnapshot()> compMeterProvider;
    std::function<DelayMeterSnapshot()> delayMeterProvider;
    std::function<ReverbMeterSnapshot()> reverbMeterProvider;
    std::function<LimiterMeterSnapshot()> limiterMeterProvider;

    /** Opens on the main page with a copy of the channel's settings; every report carries the
        track id given here. The owner sizes the panel to its whole area afterwards. */
    void openForTrack(TrackId track, const juce::String& name, const StemFxParams& params, float volumeDb);
    void showPage(int page);
    /** Shows a channel volume set elsewhere (the lane's volume box) without reporting it back. */
    void showVolume(float volumeDb);
    /** Fades out; a panel already hidden just stays hidden. */
    void close();

    int currentPage() const { return page; }
    /** The channel the panel was last opened for. */
    TrackId currentTrack() const { return trackId; }
    bool isShown() const { return fade.shown; }
    float fadePosition() const { return fade.alpha; }
    int selectedEqBand() const { return selectedBand; }
    /** The working copy as it stands. */
    const StemFxParams& settings() const { return params; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void timerCallback() override;

private:
    struct SliderRow
    {
        juce::Label caption;
        TypedNumberSlider slider;
    };

    /** Raises the loading flag for a scope and puts back what it was. */
    struct LoadingScope
    {
        explicit LoadingScope(bool& flag) : flag(flag), before(flag) { flag = true; }
        ~LoadingScope() { flag = before; }
        bool& flag;
        bool before;
    };

    void buildMainPage();
    void buildEqPage();
    void buildCompressorPage();
    void buildDelayPage();
    void buildReverbPage();
    void buildLimiterPage();

    void addPageControl(int pageIndex, juce::Component& control, const juce::String& id);
    void addSliderRow(int pageIndex, SliderRow& row, const juce::String& id, const juce::String& text,
                      const juce::String& tooltip);
    /** A page's slider rows from their specs; every slider's change runs onChange. */
    void addSliderRows(int pageIndex, std::span<SliderRow> rows, const juce::String& idPrefix,
                       std::span<const StemSliderRowSpec> specs, std::function<void()> onChange);
    static void stylePlainButton(juce::TextButton& button, const juce::String& text, const juce::String& tooltip);
    void addPlainButton(int pageIndex, juce::TextButton& button, const juce::String& id, const juce::String& text,
                        const juce::String& tooltip);
    void addToggleButton(int pageIndex, juce::TextButton& button, const juce::String& id, const juce::String& text,
                         const juce::String& tooltip, bool accentWhenOn = true);
    void addCaption(int pageIndex, juce::Label& caption, const juce::String& id, const juce::String& text);
    void addCombo(int pageIndex, juce::ComboBox& combo, const juce::String& id, const juce::StringArray& items);
    void addPresetCombo(int pageIndex, juce::ComboBox& combo, const juce::String& id, const juce::StringArray& presets);

    void loadParams(const StemFxParams& settings, float volumeDb);
    /** Reports the working copy with its knobs recomputed from the detailed settings. */
    void publish();
    /** Reports the working copy as it stands. */
    void report();
    int sheetTop() const;

    // Equaliser page.
    bool isBand(int band) const;
    void refreshEqGraph();
    void loadSelectedBand(int band);
    void bandChanged();
    void bandsChanged(int bandToLoad);

    // Module pages.
    void loadCompressorControls();
    void commitCompressor();
    void loadDelayControls();
    void commitDelay();
    void loadReverbControls();
    void commitReverb();
    void loadLimiterControls();
    void commitLimiter();

    static void layOutSliderRows(juce::Rectangle<int> body, std::span<SliderRow> rows);
    void layOutMainPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);
    void layOutEqPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);
    void layOutCompressorPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);
    void layOutDelayPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);
    void layOutReverbPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);
    void layOutLimiterPage(juce::Rectangle<int> tools, juce::Rectangle<int> body);

    TrackId trackId = TrackId::Kick;
    juce::String name;
    StemFxParams params;
    int page = stempage::main;
    panelsheet::SheetFade fade;
    int selectedBand = 0;
    bool loading = false;

    std::array<std::vector<juce::Component*>, stempage::count> pageControls;

    juce::Label titleLabel;
    juce::TextButton doneButton;
    juce::TextButton backButton;

    juce::TextButton enableToggle;
    juce::Label volumeCaption;
    TypedNumberSlider volumeSlider;
    std::array<juce::TextButton, 5> pageButtons;

    juce::TextButton addBandButton;
    juce::TextButton deleteBandButton;
    juce::TextButton eqResetButton;
    juce::TextButton eqBypassButton;
    juce::Label eqPresetCaption;
    juce::ComboBox eqPresetBox;
    juce::Label bandTypeCaption;
    juce::ComboBox bandTypeBox;
    juce::Label slopeCaption;
    juce::ComboBox slopeBox;
    juce::ToggleButton bandBypassButton;
    enum BandRow
    {
        bandFreq,
        bandGain,
        bandQ
    };
    std::array<SliderRow, 3> bandRows;
    ParametricEqGraph eqGraph;

    juce::TextButton compResetButton;
    juce::TextButton compBypassButton;
    GainReductionMeter compMeter;
    std::array<SliderRow, 7> compRows;

    juce::TextButton delayResetButton;
    juce::TextButton delayBypassButton;
    juce::TextButton delaySyncButton;
    juce::TextButton delayPingPongButton;
    juce::Label delayPresetCaption;
    juce::ComboBox delayPresetBox;
    DelayRhythmDisplay delayDisplay;
    juce::Label delayDivisionCaption;
    juce::ComboBox delayDivisionBox;
    std::array<SliderRow, 7> delayRows;

    juce::TextButton reverbResetButton;
    juce::TextButton reverbBypassButton;
    juce::TextButton reverbSyncButton;
    juce::Label reverbPresetCaption;
    juce::ComboBox reverbPresetBox;
    ReverbTailDisplay reverbDisplay;
    juce::Label reverbTypeCaption;
    juce::ComboBox reverbTypeBox;
    juce::Label reverbDivisionCaption;
    juce::ComboBox reverbDivisionBox;
    std::array<SliderRow, 10> reverbRows;

    juce::TextButton limiterResetButton;
    juce::TextButton limiterBypassButton;
    juce::TextButton truePeakButton;
    juce::TextButton autoReleaseButton;
    juce::Label limiterPresetCaption;
    juce::ComboBox limiterPresetBox;
    LimiterMeterDisplay limiterDisplay;
    std::array<SliderRow, 6> limiterRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StemMixFxPanel)
};
