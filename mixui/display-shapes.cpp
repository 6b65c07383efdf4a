/*
 * Turns the plain shapes of the display models into JUCE drawing calls, so the models hold the
 * geometry and the displays only choose the order. The painters set the colours they need before
 * drawing, so none relies on what the graphics context held before.
 */
#include "mixui/display-shapes.h"

#include "theme/theme-palette.h"

#include <algorithm>

namespace
{
constexpr float frameCornerRadius = 6.0f;
}

void paintDisplayFrame(juce::Graphics& g, int width, int height)
{
    // Inset by 1 px so that the 1 px outline stays inside the component; a width below 2 gives 0,
    // not a negative size.
    const juce::Rectangle<float> frame(1.0f, 1.0f, static_cast<float>(std::max(width - 2, 0)),
                                       static_cast<float>(std::max(height - 2, 0)));
    g.setColour(theme::panel);
    g.fillRoundedRectangle(frame, frameCornerRadius);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(frame, frameCornerRadius, 1.0f);
}

void paintText(juce::Graphics& g, const DisplayText& text)
{
    if (text.area.getWidth() <= 0.0f || text.area.getHeight() <= 0.0f)
        return;
    g.setColour(text.colour);
    g.setFont(text.font);
    g.drawText(text.text, text.area, text.justification, text.ellipsis);
}

void paintBox(juce::Graphics& g, const DisplayBox& box)
{
    g.setColour(box.colour);
    if (box.cornerRadius > 0.0f)
        g.fillRoundedRectangle(box.area, box.cornerRadius);
    else
        g.fillRect(box.area);
}

void paintLevelBar(juce::Graphics& g, const LevelBar& bar)
{
    paintText(g, bar.label);
    // Track before fill, because the fill lies on top of it.
    paintBox(g, bar.track);
    paintBox(g, bar.fill);
}

// No points give an empty path, which strokes nothing.
juce::Path pathThrough(const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath(points[i]);
        else
            path.lineTo(points[i]);
    }
    return path;
}

void strokeLine(juce::Graphics& g, const DisplayLine& line)
{
    g.setColour(line.colour);
    g.strokePath(pathThrough(line.points),
                 juce::PathStrokeType(line.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
