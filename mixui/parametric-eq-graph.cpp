/*
 * Draws an equaliser's curves and band nodes and lets the mouse edit them. Pointer positions
 * become frequency, gain or Q through the graph model's functions, go into state, and are reported
 * through callbacks that may be unset. mouseDown chooses the band that mouseDrag changes until
 * mouseUp lets go of it. paint maps the same state back to pixels, so edits made here show after a
 * repaint.
 */
#include "mixui/parametric-eq-graph.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"
#include "mixui/display-shapes.h"
#include "mixui/eq-graph-model.h"

#include <algorithm>

namespace
{
constexpr float cornerRadius = 8.0f;
constexpr juce::uint32 zeroLineColour = 0xbf2a2a32;
constexpr juce::uint32 gridColour = 0x478b8680;
constexpr juce::uint32 frequencyLabelColour = 0xb28b8680;
constexpr juce::uint32 gainLabelColour = 0xa68b8680;
// The curve colours share one hue and differ only in their leading alpha byte, so selection and
// bypass show as stronger or fainter lines.
constexpr juce::uint32 selectedBandCurveColour = 0x73ff4d1c;
constexpr juce::uint32 bandCurveColour = 0x29ff4d1c;
constexpr juce::uint32 combinedCurveColour = 0xf2ff4d1c;
constexpr juce::uint32 bypassedCurveColour = 0x59ff4d1c;
constexpr juce::uint32 haloColour = 0x4cff4d1c;
constexpr juce::uint32 ringColour = 0xf2ffffff;
constexpr juce::uint32 nodeOutlineColour = 0xd9000000;
constexpr juce::uint32 numberShadowColour = 0xbf000000;
// 0 dB is left out because paint draws that line separately in its own colour; labelledGains does
// include it.
constexpr float gridGains[] { -24.0f, -12.0f, -6.0f, 6.0f, 12.0f, 24.0f };
constexpr float gridFrequencies[] { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
constexpr float labelledGains[] { 24.0f, 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f };

bool anyModifier(const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
}

int truncated(float value)
{
    return static_cast<int>(value);
}
} // namespace

int ParametricEqGraph::findBandAt(juce::Point<float> point) const
{
    return findEqBandAt(state, point, getWidth(), getHeight());
}

bool ParametricEqGraph::isBand(int index) const
{
    // The band count is clamped as well, so a count outside 0..maxEqBands cannot let an index past
    // the array.
    return index >= 0 && index < std::clamp(state.numBands, 0, maxEqBands);
}

void ParametricEqGraph::select(int band)
{
    // Stored before the callback runs, so a listener that reads the selection back sees the new
    // band.
    selectedBand = band;
    if (onBandSelected)
        onBandSelected(band);
}

// Picks the band for the whole drag. A modifier key held on a node starts a Q drag, which changes
// nothing until the pointer moves. A press on empty space leaves dragBand negative, and the
// mouseDrag call below then returns at once.
void ParametricEqGraph::mouseDown(const juce::MouseEvent& event)
{
    const int hit = findBandAt(event.position);
    dragBand = hit;
    qDrag = false;
    if (hit >= 0)
    {
        select(hit);
        if (anyModifier(event.mods))
        {
            qDrag = true;
            // The starting Q and height are kept so that every drag step is worked out from the
            // start of the drag, not from the previous step.
            dragStartQ = state.bands[hit].q;
            dragStartY = event.position.y;
            return;
        }
    }
    // A plain click on or near a node moves it to the pointer at once.
    mouseDrag(event);
}

void ParametricEqGraph::mouseDrag(const juce::MouseEvent& event)
{
    // Covers a press that missed every node, and a band that went out of use while it was being
    // dragged.
    if (!isBand(dragBand))
        return;
    auto& band = state.bands[dragBand];
    if (qDrag)
    {
        band.q = eqQAfterDrag(dragStartQ, dragStartY, event.position.y);
        if (onBandQChanged)
            onBandQChanged(dragBand, band.q);
        repaint();
        return;
    }
    // Moving needs a listener: without onBandMoved the band stays where it is, whereas a Q drag
    // changes the band either way.
    if (!onBandMoved)
        return;
    band.freq = eqGraphFrequencyAt(event.position.x, getWidth());
    // A band type without gain follows the pointer only sideways. Its stored gain is kept and
    // still passed to the callback.
    if (eqBandHasGain(band))
        band.gain = eqGraphGainAt(event.position.y, getHeight());
    onBandMoved(dragBand, band.freq, band.gain);
    repaint();
}

void ParametricEqGraph::mouseUp(const juce::MouseEvent&)
{
    dragBand = -1;
    qDrag = false;
}

// On empty space this asks the listener to add a band at the pointer's frequency and gain; on a
// node it selects the band and asks for a reset. The graph itself changes no band values in either
// case.
void ParametricEqGraph::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int hit = findBandAt(event.position);
    if (hit < 0)
    {
        if (onAddBand)
            onAddBand(eqGraphFrequencyAt(event.position.x, getWidth()), eqGraphGainAt(event.position.y, getHeight()));
        return;
    }
    select(hit);
    if (onBandReset)
        onBandReset(hit);
}

void ParametricEqGraph::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The node under the pointer takes precedence over the selected band. If neither is a band in
    // use, the wheel does nothing.
    int index = selectedBand;
    if (const int hit = findBandAt(event.position); hit >= 0)
        index = hit;
    if (!isBand(index))
        return;
    select(index);
    auto& band = state.bands[index];
    band.q = eqQAfterWheel(band.q, wheel.deltaY);
    if (onBandQChanged)
        onBandQChanged(index, band.q);
    repaint();
}

// Paints from back to front: panel, grid, labels, single band curves, combined curve, then nodes
// with their numbers. Moving a step changes what covers what.
void ParametricEqGraph::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(theme::panel);
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(bounds.getWidth() - 1.0f, 0.0f), std::max(bounds.getHeight() - 1.0f, 0.0f),
                           cornerRadius, 1.0f);

    // Horizontal lines keep 4 px clear at each side, so a width of 8 or less leaves nothing to
    // draw. The vertical lines follow the same rule with the height.
    if (width > 8)
    {
        g.setColour(juce::Colour(zeroLineColour));
        g.fillRect(4, truncated(eqGraphY(0.0f, height)), width - 8, 1);
    }
    g.setColour(juce::Colour(gridColour));
    if (width > 8)
        for (const float gain : gridGains)
            g.fillRect(4, truncated(eqGraphY(gain, height)), width - 8, 1);
    if (height > 8)
        for (const float frequency : gridFrequencies)
            g.fillRect(truncated(eqGraphX(frequency, width)), 4, 1, height - 8);

    g.setFont(theme::makeFont(false, 9.0f));
    g.setColour(juce::Colour(frequencyLabelColour));
    for (const float frequency : eqLabelledFrequencies())
        g.drawText(eqFrequencyLabel(frequency), eqFrequencyLabelBounds(frequency, width, height),
                   juce::Justification::centred, true);
    g.setColour(juce::Colour(gainLabelColour));
    for (const float gain : labelledGains)
        g.drawText(eqGainLabel(gain), eqGainLabelBounds(gain, height), juce::Justification::centredLeft, true);

    const int bandCount = std::clamp(state.numBands, 0, maxEqBands);
    // With no bands only the grid and labels appear, without even a flat combined curve.
    if (bandCount == 0)
        return;

    for (int band = 0; band < bandCount; ++band)
    {
        // A bypassed band loses its own curve but keeps its node, drawn muted below, so it can
        // still be found and dragged.
        if (state.bands[band].bypass)
            continue;
        const bool selected = band == selectedBand;
        strokeLine(g, { eqResponseCurve(&state.bands[band], 1, width, height, sampleRate),
                        juce::Colour(selected ? selectedBandCurveColour : bandCurveColour), selected ? 1.8f : 1.0f });
    }
    // Drawn even while the whole equaliser is bypassed, in the fainter colour.
    strokeLine(g, { eqCombinedCurve(state, width, height, sampleRate),
                    juce::Colour(state.bypass ? bypassedCurveColour : combinedCurveColour), 2.4f });

    // Later bands are painted over earlier ones where nodes overlap. A selected node is 20 px
    // across, inside a 26 px ring and a 30 px halo.
    for (int band = 0; band < bandCount; ++band)
    {
        const auto& settings = state.bands[band];
        const bool selected = band == selectedBand;
        const auto centre = eqNodePosition(settings, width, height);
        if (selected)
        {
            g.setColour(juce::Colour(haloColour));
            g.fillEllipse(juce::Rectangle<float>(30.0f, 30.0f).withCentre(centre));
            g.setColour(juce::Colour(ringColour));
            g.drawEllipse(juce::Rectangle<float>(26.0f, 26.0f).withCentre(centre), 2.0f);
        }
        const float radius = selected ? 10.0f : 6.5f;
        const auto node = juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(centre);
        g.setColour(settings.bypass ? theme::textMuted : (selected ? theme::accentBright : theme::accent));
        g.fillEllipse(node);
        g.setColour(selected ? juce::Colours::white : juce::Colour(nodeOutlineColour));
        g.drawEllipse(node, selected ? 2.2f : 1.0f);

        // Bands are counted from 0 in the state and shown from 1.
        const juce::String number(band + 1);
        // The text is 14 px high, so a selected band's number ends about 14 px above the centre,
        // just clear of the ring; the others end about 10 px above, clear of their smaller node.
        const int top = truncated(centre.y) - (selected ? 28 : 24);
        const int left = truncated(centre.x);
        g.setFont(theme::makeFont(true, selected ? 11.0f : 10.0f));
        g.setColour(juce::Colour(numberShadowColour));
        // The dark copy lies one pixel right of and below the white one and must be drawn first to
        // act as its shadow.
        g.drawText(number, left - 17, top + 1, 36, 14, juce::Justification::centred, false);
        g.setColour(juce::Colours::white);
        g.drawText(number, left - 18, top, 36, 14, juce::Justification::centred, false);
    }
}
