/*
 * Draws the limiter meter from the latest snapshot: limiterMeterModel places texts, bars, scale
 * and curve for the current size, and paint puts the curve on top.
 */
#include "mixui/limiter-meter-display.h"

#include "mixui/meter-model.h"

namespace
{
constexpr int meterPeriodMs = 33;
constexpr juce::uint32 limiterCurveColour = 0xe6ff4d1c;
constexpr float curveThickness = 1.6f;
} // namespace

LimiterMeterDisplay::LimiterMeterDisplay()
    : PolledDisplay(meterPeriodMs, resetLimiterMeterSnapshot())
{
}

void LimiterMeterDisplay::paint(juce::Graphics& g)
{
    paintDisplayFrame(g, getWidth(), getHeight());
    const auto model = limiterMeterModel(snapshot(), getWidth(), getHeight());
    paintText(g, model.title);
    paintText(g, model.value);
    paintText(g, model.status);
    for (const auto& bar : model.bars)
        paintLevelBar(g, bar);
    paintBox(g, model.plot);
    for (size_t i = 0; i < model.scaleLabels.size(); ++i)
    {
        // Labels may outnumber lines, so the index is checked; each line is painted before its
        // label, which stays readable where they meet.
        if (i < model.scaleLines.size())
            paintBox(g, model.scaleLines[i]);
        paintText(g, model.scaleLabels[i]);
    }
    strokeLine(g, { model.curve, juce::Colour(limiterCurveColour), curveThickness });
}
