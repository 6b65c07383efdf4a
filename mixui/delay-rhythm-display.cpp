/*
 * Draws the delay meter as two lines of text, a row of dots with links, and two level bars. paint
 * takes the current snapshot, has delayDisplayModel lay it out for the component's size, and only
 * draws the result.
 */
#include "mixui/delay-rhythm-display.h"

#include "mixui/effect-display-model.h"

namespace
{
constexpr int displayPeriodMs = 41;
}

DelayRhythmDisplay::DelayRhythmDisplay()
    : PolledDisplay(displayPeriodMs, DelayMeterSnapshot {})
{
}

void DelayRhythmDisplay::paint(juce::Graphics& g)
{
    paintDisplayFrame(g, getWidth(), getHeight());
    const auto model = delayDisplayModel(snapshot(), getWidth(), getHeight());
    paintText(g, model.firstLine);
    paintText(g, model.secondLine);
    for (size_t k = 0; k < model.dots.size(); ++k)
    {
        const auto& dot = model.dots[k];
        g.setColour(dot.colour);
        g.fillEllipse(juce::Rectangle<float>(dot.diameter, dot.diameter).withCentre(dot.centre));
        // There may be fewer links than dots. Each link is drawn before the next dot, which covers
        // it where they overlap.
        if (k < model.links.size())
            strokeLine(g, model.links[k]);
    }
    paintLevelBar(g, model.left);
    paintLevelBar(g, model.right);
}
