#pragma once

#include <juce_core/juce_core.h>

#include <map>

struct Arrangement;

/** The note name of a root note, taken modulo 12 (C, C#, D, Eb, E, F, F#, G, Ab, A, Bb, B). */
juce::String rootNoteName(int rootNote);

/** The status line of a song: "trap  |  F minor  |  140 BPM  |  32 bars", then
    "  |  <project>" when a project is named. */
juce::String songSummaryLine(const Arrangement& song, const juce::String& projectName);

/** The word with the highest count; among equal counts the first in key order. Empty for an
    empty map. */
juce::String mostCountedWord(const std::map<juce::String, int>& counts);
