#pragma once

#include <juce_core/juce_core.h>

// The one way lines reach the studio's log files: each call creates the folder when
// missing, opens the file for appending, writes "<epoch ms> | <text>" ending in CR LF,
// and closes it again. A file that cannot be opened drops the line.
namespace trace
{
/** Appends one event line to the file; every "\n" inside the text is written as CR LF. */
void appendLine(const juce::File& file, const juce::String& eventText);

/** The line appendLine writes, for the given time stamp (without the CR LF conversion). */
juce::String formatLine(juce::int64 epochMilliseconds, const juce::String& eventText);

/** Prints the event text and a newline to standard output (no time stamp). */
void printEvent(const juce::String& eventText);
} // namespace trace
