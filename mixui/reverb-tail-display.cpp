/*
 * Draws a snapshot of reverb activity, which PolledDisplay refreshes about every 41 ms, by turning
 * it into a model sized to the component and painting that model's parts back to front.
 */
#include "mixui/reverb-tail-display.h"

#include "mixui/effect-display-model.h"

namespace
{
constexpr int displayPeriodMs = 41;
// The top byte is alpha: 0x59 gives about 35%, 0xd9 below about 85%.
constexpr juce::uint32 envelopeFillColour = 0x59ff4d1c;
constexpr juce::uint32 envelopeStrokeColour = 0xd9ff4d1c;
constexpr float envelopeThickness = 1.4f;
} // namespace

ReverbTailDisplay::ReverbTailDisplay()
    : PolledDisplay(displayPeriodMs, ReverbMeterSnapshot {})
{
}

void ReverbTailDisplay::paint(juce::Graphics& g)
{
    paintDisplayFrame(g, getWidth(), getHeight());
    const auto model = reverbDisplayModel(snapshot(), getWidth(), getHeight());
    paintText(g, model.typeName);
    paintText(g, model.parameters);
    paintBox(g, model.plot);

    auto envelope = pathThrough(model.envelope);
    // Closing joins the last point to the first, so both fill and outline take the closed shape.
    envelope.closeSubPath();
    g.setColour(juce::Colour(envelopeFillColour));
    g.fillPath(envelope);
    g.setColour(juce::Colour(envelopeStrokeColour));
    g.strokePath(envelope, juce::PathStrokeType(envelopeThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    paintText(g, model.preDelayMarker);
    paintLevelBar(g, model.left);
    paintLevelBar(g, model.right);
}
