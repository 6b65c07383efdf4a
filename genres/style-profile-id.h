#pragma once

#include <juce_core/juce_core.h>

struct ParsedStyle;

/** The genre-profile id a song is planned and performed under: the style's sub-style when it
    names a known profile other than "generic", else its family. Case is kept. */
juce::String styleProfileId(const ParsedStyle& style);
