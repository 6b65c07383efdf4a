#pragma once

#include <juce_core/juce_core.h>

// What a tempo typed into the BPM box asks for. The framework reads any text as a number and
// text without one as 0, which the box's range then turns into 60 BPM: a slip of the keys
// would throw the song's tempo away.
namespace typedtempo
{
/** The number the text begins with (after any spaces; "128 bpm" is 128), which the box then
    holds to its range; current when the text begins with no number. */
double valueOf(const juce::String& text, double current);
} // namespace typedtempo
