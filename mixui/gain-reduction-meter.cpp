/*
 * Draws the compressor meter from the latest snapshot: compMeterModel works out the shapes for the
 * current size, and paint lays them down from back to front.
 */
#include "mixui/gain-reduction-meter.h"

#include "mixui/meter-model.h"

namespace
{
constexpr int meterPeriodMs = 33;
constexpr juce::uint32 compAreaColour = 0x38ff4d1c;
constexpr juce::uint32 compCurveColour = 0xffff4d1c;
constexpr float curveThickness = 1.6f;
} // namespace

GainReductionMeter::GainReductionMeter()
    : PolledDisplay(meterPeriodMs, resetCompMeterSnapshot())
{
}

void GainReductionMeter::paint(juce::Graphics& g)
{
    paintDisplayFrame(g, getWidth(), getHeight());
    const auto model = compMeterModel(snapshot(), getWidth(), getHeight());
    paintText(g, model.title);
    paintText(g, model.value);
    paintLevelBar(g, model.input);
    paintLevelBar(g, model.output);
    paintBox(g, model.plot);

    // The reduction curve is extended through the two area corners into a closed shape. It is
    // filled before the curve is stroked, so the line stays crisp on top, and the grid comes last,
    // over both.
    auto area = pathThrough(model.curve);
    area.lineTo(model.areaRight);
    area.lineTo(model.areaLeft);
    area.closeSubPath();
    g.setColour(juce::Colour(compAreaColour));
    g.fillPath(area);
    strokeLine(g, { model.curve, juce::Colour(compCurveColour), curveThickness });

    for (const auto& line : model.grid)
        paintBox(g, line);
}
