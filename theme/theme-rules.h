#pragma once

#include <juce_graphics/juce_graphics.h>

// The theme's rules as plain functions, so they hold without a display.
namespace theme
{
/** A button's fill: brighter by 0.12 when highlighted, then darker by 0.12 when down. */
juce::Colour buttonFillColour(juce::Colour background, bool highlighted, bool down);

/** Text box and button area of an increment/decrement slider of the given size. */
struct IncDecLayout
{
    juce::Rectangle<int> textBox;
    juce::Rectangle<int> buttons;
};
IncDecLayout incDecSliderLayout(int width, int height);

constexpr float tooltipMaxTextWidth = 280.0f;

/** A tooltip's text laid out left-aligned and wrapped by words within the width. */
juce::TextLayout tooltipTextLayout(const juce::String& text, float maxWidth);

/** A tooltip's box size for a text: at least 160 by 32. */
juce::Point<int> tooltipSize(const juce::String& text);

/** Where a tooltip of a size opens beside the pointer, kept inside the parent area. */
juce::Rectangle<int> tooltipPlacement(juce::Point<int> size, juce::Point<int> pointer, juce::Rectangle<int> parentArea);
} // namespace theme
