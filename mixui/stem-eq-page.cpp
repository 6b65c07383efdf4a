/*
 * Runs the equaliser page, where a graph, selectors and sliders all edit the bands in params.eq.
 * Edits arrive either from the graph's callbacks or from the page's own controls; both write
 * params, report to the owner and call refreshEqGraph, which hands the graph a fresh copy.
 * selectedBand decides which band the controls belong to and must be set before refreshEqGraph or
 * loadSelectedBand runs, because highlighting and visibility are worked out from it. Controls are
 * filled silently under the loading flag, so that loading a band is not taken for an edit.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "theme/theme-palette.h"
#include "fx/stem-fx-edits.h"
#include "mixui/eq-graph-model.h"
#include "mixui/panel-eq-edits.h"

#include <algorithm>

namespace
{
constexpr double graphSampleRate = 44100.0;
constexpr float addedBandHz = 1000.0f;
} // namespace

void StemMixFxPanel::buildEqPage()
{
    addPlainButton(stempage::eq, addBandButton, "eq.add", "+ EQ", "Add Bell band (max 8).");
    addBandButton.setColour(juce::TextButton::buttonColourId, theme::accent);
    addBandButton.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
    addPlainButton(stempage::eq, deleteBandButton, "eq.DEL", "DEL", "Delete selected band.");
    addPlainButton(stempage::eq, eqResetButton, "eq.RESET", "RESET", "Reset EQ to flat.");
    addToggleButton(stempage::eq, eqBypassButton, "eq.BYPASS", "BYPASS", "Bypass this stem EQ.");
    addCaption(stempage::eq, eqPresetCaption, "eq.PRESETS", "PRESETS");
    addPresetCombo(stempage::eq, eqPresetBox, "eq.preset",
                   { "Flat", "Low Cut", "High Cut", "Vocal Space", "Bass Cleanup", "Brightness", "Warmth" });
    addCaption(stempage::eq, bandTypeCaption, "eq.TYPE", "TYPE");
    addCombo(stempage::eq, bandTypeBox, "eq.type", paneleq::typeItems());
    addCaption(stempage::eq, slopeCaption, "eq.SLOPE", "SLOPE");
    addCombo(stempage::eq, slopeBox, "eq.slope", paneleq::slopeItems());
    // This is a juce::ToggleButton, which addToggleButton does not accept, so it is styled here
    // and registered directly.
    bandBypassButton.setButtonText("BAND BYPASS");
    bandBypassButton.setColour(juce::ToggleButton::textColourId, theme::text);
    addPageControl(stempage::eq, bandBypassButton, "eq.BAND BYPASS");

    addSliderRow(stempage::eq, bandRows[bandFreq], "eq.FREQ", "FREQ", "Band frequency (Hz).");
    bandRows[bandFreq].slider.setRange(20.0, 20000.0, 0.1);
    // Puts 1000 Hz at the middle of the slider's travel; on a linear scale the middle would be
    // 10010 Hz. The skew is computed from the range, so setRange has to come first.
    bandRows[bandFreq].slider.setSkewFactorFromMidPoint(1000.0);
    addSliderRow(stempage::eq, bandRows[bandGain], "eq.GAIN", "GAIN", "Band gain (dB).");
    bandRows[bandGain].slider.setRange(-24.0, 24.0, 0.01);
    addSliderRow(stempage::eq, bandRows[bandQ], "eq.Q", "Q", "Bandwidth / resonance (0.1-20). Wheel or Alt-drag on node.");
    bandRows[bandQ].slider.setRange(0.1, 20.0, 0.01);
    addPageControl(stempage::eq, eqGraph, "eq.graph");

    addBandButton.onClick = [this] {
        // A negative result means no band was added; selection and owner are then left alone.
        // Otherwise it is the index of the new band, which becomes the selected one.
        const int band = addEqBand(params.eq, addedBandHz, 0.0f);
        if (band < 0)
            return;
        selectedBand = band;
        bandsChanged(band);
    };
    deleteBandButton.onClick = [this] {
        // Returns the band to select after the deletion, or a negative number if nothing was
        // deleted.
        const int next = deleteEqBand(params.eq, selectedBand);
        if (next < 0)
            return;
        selectedBand = next;
        bandsChanged(next);
    };
    eqResetButton.onClick = [this] {
        resetStemEq(params);
        report();
        // The bands have been replaced, so the old index may no longer exist; the first band is
        // selected before the graph and sliders are refreshed.
        selectedBand = 0;
        refreshEqGraph();
        loadSelectedBand(0);
    };
    eqBypassButton.onClick = [this] {
        params.eq.bypass = eqBypassButton.getToggleState();
        report();
        refreshEqGraph();
    };
    eqPresetBox.onChange = [this] {
        // Ids below 2 are the PRESETS heading or no selection, neither of which names a preset.
        if (loading || eqPresetBox.getSelectedId() < 2)
            return;
        applyStemEqPreset(params, eqPresetBox.getText());
        selectedBand = 0;
        // The name has been read by now, so the box can return to its heading and the same preset
        // can be chosen again.
        eqPresetBox.setSelectedId(1, juce::dontSendNotification);
        report();
        refreshEqGraph();
        loadSelectedBand(0);
    };
    bandTypeBox.onChange = [this] {
        if (loading || !isBand(selectedBand))
            return;
        params.eq.bands[selectedBand].type = eqTypeFromItemId(bandTypeBox.getSelectedId());
        publish();
        refreshEqGraph();
        // A new type can change whether the band has a slope or a gain, so the controls are loaded
        // again along with their visibility.
        loadSelectedBand(selectedBand);
    };
    slopeBox.onChange = [this] {
        if (loading || !isBand(selectedBand))
            return;
        params.eq.bands[selectedBand].slope = eqSlopeFromItemId(slopeBox.getSelectedId());
        publish();
        refreshEqGraph();
    };
    bandBypassButton.onClick = [this] {
        if (loading || !isBand(selectedBand))
            return;
        params.eq.bands[selectedBand].bypass = bandBypassButton.getToggleState();
        report();
        refreshEqGraph();
    };
    for (auto& row : bandRows)
        row.slider.onValueChange = [this] { bandChanged(); };

    eqGraph.onBandSelected = [this](int band) {
        selectedBand = band;
        loadSelectedBand(band);
    };
    eqGraph.onBandMoved = [this](int band, float frequencyHz, float gainDb) {
        if (!isBand(band))
            return;
        // The exact values from the graph go into params; the sliders below only display them,
        // rounded to their steps. A frequency of 1234.56 is kept as it is and shown as 1234.6.
        params.eq.bands[band].freq = frequencyHz;
        params.eq.bands[band].gain = gainDb;
        selectedBand = band;
        {
            LoadingScope scope(loading);
            // bandChanged reads all the band's sliders at once, so a stale value left here would
            // undo the drag as soon as another slider moved.
            bandRows[bandFreq].slider.setValue(frequencyHz, juce::dontSendNotification);
            bandRows[bandGain].slider.setValue(gainDb, juce::dontSendNotification);
        }
        publish();
        refreshEqGraph();
    };
    eqGraph.onBandQChanged = [this](int band, float q) {
        if (!isBand(band))
            return;
        params.eq.bands[band].q = q;
        selectedBand = band;
        {
            LoadingScope scope(loading);
            // Kept in step for the same reason: the next FREQ or GAIN edit also writes back Q.
            bandRows[bandQ].slider.setValue(q, juce::dontSendNotification);
        }
        publish();
        refreshEqGraph();
    };
    eqGraph.onAddBand = [this](float frequencyHz, float gainDb) {
        const int band = addEqBand(params.eq, frequencyHz, gainDb);
        if (band < 0)
            return;
        selectedBand = band;
        bandsChanged(band);
    };
    eqGraph.onBandReset = [this](int band) {
        if (!isBand(band))
            return;
        resetEqBand(params.eq.bands[band]);
        selectedBand = band;
        bandsChanged(band);
    };
}

bool StemMixFxPanel::isBand(int band) const
{
    // With three bands in use, 0 to 2 pass and -1 or 3 fail. Handlers check this before indexing
    // params.eq.bands.
    return band >= 0 && band < eqBandsInUse(params.eq);
}

void StemMixFxPanel::bandChanged()
{
    if (loading || !isBand(selectedBand))
        return;
    auto& band = params.eq.bands[selectedBand];
    band.freq = static_cast<float>(bandRows[bandFreq].slider.getValue());
    band.gain = static_cast<float>(bandRows[bandGain].slider.getValue());
    band.q = static_cast<float>(bandRows[bandQ].slider.getValue());
    publish();
    refreshEqGraph();
}

void StemMixFxPanel::bandsChanged(int bandToLoad)
{
    publish();
    refreshEqGraph();
    // Loading comes last because it only copies from params, which the caller has already changed,
    // along with selectedBand.
    loadSelectedBand(bandToLoad);
}

void StemMixFxPanel::refreshEqGraph()
{
    const int count = eqBandsInUse(params.eq);
    ParametricEqState shown;
    shown.bypass = params.eq.bypass;
    shown.numBands = count;
    std::copy(params.eq.bands, params.eq.bands + count, shown.bands);
    // Only the graph's copy is sanitised; params keeps the values as they were set.
    sanitiseEqParams(shown);
    eqGraph.state = shown;
    eqGraph.sampleRate = graphSampleRate;
    // With no bands, count - 1 is -1. The inner max keeps the upper bound at 0, as std::clamp is
    // undefined when it lies below the lower one.
    eqGraph.selectedBand = std::clamp(selectedBand, 0, std::max(count - 1, 0));
    eqGraph.repaint();

    addBandButton.setEnabled(count < maxEqBands);
    // The last remaining band cannot be deleted from here.
    deleteBandButton.setEnabled(count > 1);
    eqBypassButton.setToggleState(params.eq.bypass, juce::dontSendNotification);

    // This method also runs from loadParams while another page may be showing, so controls whose
    // visibility depends on the band are shown only if the EQ page is open.
    const bool onPage = page == stempage::eq;
    const bool bandExists = isBand(selectedBand);
    const bool showsSlope = onPage && bandExists && eqBandHasSlope(params.eq.bands[selectedBand].type);
    slopeCaption.setVisible(showsSlope);
    slopeBox.setVisible(showsSlope);
    const bool hasGain = bandExists && eqBandHasGain(params.eq.bands[selectedBand]);
    bandRows[bandGain].slider.setEnabled(hasGain);
    bandRows[bandGain].caption.setVisible(hasGain && onPage);
    bandRows[bandGain].slider.setVisible(hasGain && onPage);
}

void StemMixFxPanel::loadSelectedBand(int band)
{
    // Does not change selectedBand; callers set it to the same band beforehand, since the refresh
    // at the end works from that field.
    if (!isBand(band))
        return;
    {
        LoadingScope scope(loading);
        const auto& settings = params.eq.bands[band];
        bandRows[bandFreq].slider.setValue(settings.freq, juce::dontSendNotification);
        bandRows[bandGain].slider.setValue(settings.gain, juce::dontSendNotification);
        bandRows[bandQ].slider.setValue(settings.q, juce::dontSendNotification);
        bandTypeBox.setSelectedId(eqTypeItemId(settings.type), juce::dontSendNotification);
        slopeBox.setSelectedId(eqSlopeItemId(settings.slope), juce::dontSendNotification);
        bandBypassButton.setToggleState(settings.bypass, juce::dontSendNotification);
    }
    refreshEqGraph();
}

void StemMixFxPanel::layOutEqPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    addBandButton.setBounds(tools.removeFromLeft(52).reduced(0, 2));
    tools.removeFromLeft(4);
    deleteBandButton.setBounds(tools.removeFromLeft(44).reduced(0, 2));
    tools.removeFromLeft(4);
    eqResetButton.setBounds(tools.removeFromLeft(56).reduced(0, 2));
    tools.removeFromLeft(4);
    eqBypassButton.setBounds(tools.removeFromLeft(70).reduced(0, 2));
    tools.removeFromLeft(8);
    eqPresetCaption.setBounds(tools.removeFromLeft(48));
    eqPresetBox.setBounds(tools.removeFromLeft(140).reduced(0, 2));

    const int r = body.getHeight();
    // Two fifths of the body, held between 140 and 200 px and never more than the body: 300 gives
    // 140, 400 gives 160, 600 gives 200 and 100 gives 100.
    eqGraph.setBounds(body.removeFromTop(std::min({ std::max(2 * r / 5, 140), r, 200 })));
    body.removeFromTop(6);

    auto typeRow = body.removeFromTop(28);
    bandTypeCaption.setBounds(typeRow.removeFromLeft(44));
    bandTypeBox.setBounds(typeRow.removeFromLeft(120).reduced(0, 2));
    typeRow.removeFromLeft(8);
    slopeCaption.setBounds(typeRow.removeFromLeft(48));
    slopeBox.setBounds(typeRow.removeFromLeft(100).reduced(0, 2));
    typeRow.removeFromLeft(8);
    bandBypassButton.setBounds(typeRow.reduced(0, 2));

    body.removeFromTop(4);
    layOutSliderRows(body, bandRows);
}
