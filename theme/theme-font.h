#pragma once

#include <juce_graphics/juce_graphics.h>

namespace theme
{
/** The one typeface of the window: a sans-serif font that Debian ships (fonts-dejavu-core). */
inline constexpr const char* fontFamily = "DejaVu Sans";

/** The window's font at a height (the framework holds heights to 0.1 .. 10000). */
juce::Font makeFont(bool bold, float height);
} // namespace theme
