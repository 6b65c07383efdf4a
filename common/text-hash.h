#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// A short, stable name for a text (a folder path, a plug-in identifier) that two runs and
// two processes of the studio compute alike.
namespace texthash
{
/** h = h * 101 + c over the text's code points, from 0, wrapping in 64 bits. */
uint64_t hashText(const juce::String& text);

/** The hash as lower-case hexadecimal without leading zeros ("0" for zero). */
juce::String hashTextHex(const juce::String& text);
} // namespace texthash
