#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's one dark look with a single orange-red accent. Translucent variants are these
// colours with another alpha byte.
namespace theme
{
inline const juce::Colour windowBackground { 0xff0c0c0f };
inline const juce::Colour panel { 0xff101014 };
inline const juce::Colour sheet { 0xff141418 };
inline const juce::Colour well { 0xff1b1b21 };
inline const juce::Colour outline { 0xff2a2a32 };
inline const juce::Colour textMuted { 0xff8b8680 };
inline const juce::Colour text { 0xfff4efe8 };
inline const juce::Colour accent { 0xffff4d1c };
inline const juce::Colour accentDeep { 0xffa33212 };
inline const juce::Colour accentBright { 0xffff7049 };
inline const juce::Colour alert { 0xffe85d4c };

/** A palette colour with another alpha byte. */
inline juce::Colour withAlphaByte(juce::Colour colour, juce::uint8 alpha)
{
    return juce::Colour(colour.getRed(), colour.getGreen(), colour.getBlue(), alpha);
}
} // namespace theme
