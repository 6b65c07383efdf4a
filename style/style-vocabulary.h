#pragma once

#include <juce_core/juce_core.h>

// The style parser's fixed text rules: how genre and emotion texts are folded before they are
// matched, and which style family a genre text names. Pure functions of their text.

/** Lower-cased, genre spellings folded ("r&b" -> "rnb", "hip hop" -> "hiphop" ...), "&", "+"
    and "/" turned into spaces, runs of spaces collapsed, trimmed. The folds are plain substring
    replacements, so they reach inside words ("summer beat" -> "summernbeat"). */
juce::String normaliseStyleText(const juce::String& text);

/** One style family id for free genre text; "trap" when the text names none (or is empty). */
juce::String normaliseGenreFamily(const juce::String& text);

/** True when any non-empty, trimmed entry of the "|"-separated list occurs in the text,
    ignoring case. */
bool containsAnyWord(const juce::String& text, const juce::String& wordList);
