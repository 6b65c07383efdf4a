/*
 * Computes colours and geometry for buttons, increment/decrement sliders and tooltips from the
 * arguments and fixed constants, keeping no state between calls. Tooltip sizing measures the text
 * through the shared layout function, and the resulting size is what placement expects along with
 * the pointer and parent area.
 */
#include "theme/theme-rules.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"

#include <algorithm>
#include <cmath>

namespace theme
{
namespace
{
constexpr double buttonShadeFactor = 1.12;
constexpr int incDecTextBoxWidth = 52;
constexpr int tooltipMinTextWidth = 140;
constexpr int tooltipMinTextHeight = 16;
constexpr int tooltipPaddingX = 20;
constexpr int tooltipPaddingY = 16;
constexpr int tooltipOffsetRight = 18;
constexpr int tooltipOffsetLeft = 12;
constexpr int tooltipOffsetBelow = 18;
constexpr int tooltipOffsetAbove = 8;
constexpr float tooltipFontHeight = 13.0f;

// Shrinks the distance to 255, so 100 becomes 116 after truncation, while 255 stays put and
// nothing can overflow.
juce::uint8 brightened(juce::uint8 channel)
{
    return static_cast<juce::uint8>(255.0 - (255.0 - channel) / buttonShadeFactor);
}

juce::uint8 darkened(juce::uint8 channel)
{
    return static_cast<juce::uint8>(channel / buttonShadeFactor);
}
} // namespace

juce::Colour buttonFillColour(juce::Colour background, bool highlighted, bool down)
{
    auto red = background.getRed();
    auto green = background.getGreen();
    auto blue = background.getBlue();
    if (highlighted)
    {
        red = brightened(red);
        green = brightened(green);
        blue = brightened(blue);
    }
    // Works on the already brightened channels, so with both flags 100 goes to 116 and then 103,
    // not back to 100. Alpha is untouched either way.
    if (down)
    {
        red = darkened(red);
        green = darkened(green);
        blue = darkened(blue);
    }
    return juce::Colour(red, green, blue, background.getAlpha());
}

IncDecLayout incDecSliderLayout(int width, int height)
{
    // The text box takes its width first: 100 by 24 gives it 52, leaving buttons 44 by 20 at (54,
    // 2). At 52 or narrower the buttons' width clamps to zero rather than going negative.
    const int textBoxWidth = std::min(width, incDecTextBoxWidth);
    return { { 0, 0, textBoxWidth, height },
             { textBoxWidth + 2, 2, std::max(width - textBoxWidth - 4, 0), std::max(height - 4, 0) } };
}

juce::TextLayout tooltipTextLayout(const juce::String& text, float maxWidth)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centredLeft);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.append(text, makeFont(false, tooltipFontHeight), theme::text);
    juce::TextLayout layout;
    layout.createLayout(attributed, maxWidth);
    return layout;
}

juce::Point<int> tooltipSize(const juce::String& text)
{
    const auto layout = tooltipTextLayout(text, tooltipMaxTextWidth);
    // Rounding up keeps a fractional text width from being cut off. The minimum applies before
    // padding, hence 140 + 20 = 160.
    const int textWidth = std::max(static_cast<int>(std::ceil(layout.getWidth())), tooltipMinTextWidth);
    const int textHeight = std::max(static_cast<int>(std::ceil(layout.getHeight())), tooltipMinTextHeight);
    return { textWidth + tooltipPaddingX, textHeight + tooltipPaddingY };
}

juce::Rectangle<int> tooltipPlacement(juce::Point<int> size, juce::Point<int> pointer, juce::Rectangle<int> parentArea)
{
    // Past the centre the box flips to the pointer's other side; exactly on it, it stays right and
    // below. In an 800 by 600 parent at the origin, a 160 by 32 box for pointer (790, 590) lands
    // at (618, 550).
    const int x = pointer.x > parentArea.getCentreX() ? pointer.x - size.x - tooltipOffsetLeft : pointer.x + tooltipOffsetRight;
    const int y = pointer.y > parentArea.getCentreY() ? pointer.y - size.y - tooltipOffsetAbove : pointer.y + tooltipOffsetBelow;
    const juce::Rectangle<int> box(x, y, std::min(size.x, parentArea.getWidth()), std::min(size.y, parentArea.getHeight()));
    return box.constrainedWithin(parentArea);
}
} // namespace theme
