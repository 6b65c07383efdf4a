#pragma once

#include <juce_core/juce_core.h>

struct ParsedStyle;

/** Sets darkness and energy from the emotion text and lets the first matching mood group
    shape the scale, key, groove and tempo. */
void applyMoodGroups(ParsedStyle& style, const juce::String& emotion);

/** True when a hip-hop style's emotion or reference asks for the dark, sparse pocket. */
bool isDarkHipHop(const juce::String& family, const juce::String& emotion, const juce::String& reference);

/** Puts the style into the dark hip-hop pocket: minor, slow, sparse, dark and hook-led. */
void applyDarkPocket(ParsedStyle& style);
