#pragma once

#include <juce_core/juce_core.h>

// The studio's log files: composition-trace.log, which every composer writer appends to,
// and one copy per take under Logs/takes, named by the take id.

inline constexpr const char* kLogsFolderName = "Logs";
inline constexpr const char* kTakeLogsFolderName = "takes";
inline constexpr const char* kCompositionTraceFileName = "composition-trace.log";

/** Documents/VELTOR Tromz/Logs; not created (each writer creates it). */
juce::File logsFolder();

/** Logs/composition-trace.log. */
juce::File compositionTraceFile();

/**
    Logs/takes/<id>.log. The id is trimmed, "/" and "\" become "-" like every other character
    outside letters, digits, "-" and "_"; a blank id, or one starting with "." or "~", gives
    "unknown.log", so the file always lies inside the takes folder.
*/
juce::File takeLogFile(const juce::String& takeId);

/** Appends "<epoch ms> | <text>" with CR LF to composition-trace.log. */
void appendCompositionTraceLine(const juce::String& eventText);

/** Appends "<epoch ms> | <text>" with CR LF to the take's own log file. */
void appendTakeLogLine(const juce::String& takeId, const juce::String& eventText);
