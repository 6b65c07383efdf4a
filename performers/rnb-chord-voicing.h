#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct ParsedStyle;

// The R&B performer decides its harmony before it plays: a chord quality for every bar on top
// of the progression degree, then voicings chosen for smooth voice leading from bar to bar.

namespace RnbQuality
{
enum Value : int
{
    Maj7 = 0,
    Min7 = 1,
    Dom7 = 2,
    Min9 = 3,
    Maj9 = 4,
    Dom9 = 5,
    Add9 = 6,
    SixNine = 7,
    Sus2 = 8,
    Sus4 = 9,
    Shell = 10,
    Rootless = 11,
    Open = 12
};
} // namespace RnbQuality

/** "maj7" ... "open" for 0..12; "shell" for any other number. */
juce::String rnbQualityName(int quality);

struct RnbBarChord
{
    int bar = 0;
    int degree = 0;
    int quality = RnbQuality::Min7;
    int root = 0, third = 0, fifth = 0, seventh = 0;
    int ninth = 0;
    int sixth = 0;
    juce::String name;
};

struct RnbVoicing
{
    int bar = 0;
    /** Ascending, without duplicates. */
    std::vector<int> pitches;
    /** The quality whose recipe won, which may differ from the chord's own. */
    juce::String name;
};

/** One chord a performed bar; one generator step a bar. */
std::vector<RnbBarChord> planRnbHarmony(const ParsedStyle& style, uint64_t& rngState);

/** One voicing a chord, each the smoothest of three candidates from the previous one; w below
    0.45 thins voicings to three notes. */
std::vector<RnbVoicing> voiceRnbChord(const std::vector<RnbBarChord>& chords, uint64_t& rngState, float w);

/** The root an octave down, within 28..96. */
int rnbLowRoot(int root);

/** How far a candidate voicing moves from the previous one; lower leads more smoothly.
    0 without a previous voicing. */
float rnbVoiceLeadingCost(const std::vector<int>& previous, const std::vector<int>& candidate);
