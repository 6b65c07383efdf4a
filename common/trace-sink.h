#pragma once

#include <juce_core/juce_core.h>

// The one way lines reach the studio's log files: each call creates the folder when
// missing, opens the file for appending, writes "<epoch ms> | <text>" ending in CR LF,
// and closes it again, without waiting for the disk. A file that cannot be opened, or a
// path that holds no regular file, drops the line. Event texts carry
// user text (genres, references), so their control characters become spaces: one call
// is always exactly one line.
namespace trace
{
/** Appends one event line to the file, ending in CR LF. */
void appendLine(const juce::File& file, const juce::String& eventText);

/** The line appendLine writes, for the given time stamp: stamp, " | ", cleaned text, "\n". */
juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText);

/** The text with every control character (CR, LF, tab, C1 codes, line separators) replaced by a space. */
juce::String withoutControlCharacters(const juce::String& text);

/** Prints the event text and a newline to standard output (no time stamp). */
void printEvent(const juce::String& eventText);
} // namespace trace
