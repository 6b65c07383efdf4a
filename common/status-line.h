#pragma once

#include <juce_core/juce_core.h>

// What the one-line status of the window can show. Status texts also come from outside (a
// renderer's output, a cloud service's error, a take's files), and such a text can be megabytes
// of lines: it is cut to its first line with text, and that to a length a line can show.
namespace statusline
{
/** The longest status kept, in characters, not counting the mark of a cut. */
inline constexpr int kLongestCharacters = 300;

/** The first line of text that holds more than white space, trimmed, at most
    kLongestCharacters long; a line cut short ends in "...". */
juce::String oneLine(const juce::String& text);
} // namespace statusline
