#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the sign-in panel and the ad banner that the window's palette does not hold.
namespace accountui
{
/** Status lines and the ad badge: a warm yellow that reads on the dark panels. */
inline const juce::Colour notice { 0xfff5c542 };
/** The veil over the window while nobody is signed in. */
inline const juce::Colour veil { 0xd1000000 };
/** Behind the ad badge and the "Click to open" hint, so they read on any picture. */
inline const juce::Colour badgeBackground { 0x8c000000 };
inline const juce::Colour hintBackground { 0x73000000 };
} // namespace accountui
