#pragma once

#include <juce_core/juce_core.h>

/** The broad instrument family of a family word, lower-cased and matched exactly:
    "ep", "keys", "piano", "organ" -> "piano"; "guitar" -> "guitar"; "pad", "ambient",
    "texture" -> "pad"; "strings" -> "strings"; "bell", "mallet" -> "bells"; any other word
    (the empty one included) -> "lead". */
juce::String normaliseInstrumentFamily(const juce::String& family);
