#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct ParsedStyle;

// Chord tones of the song's progression and the voicings that performers build from them.

namespace ChordVoicingKind
{
enum Value : int
{
    Shell = 0,
    Triad = 1,
    Seventh = 2,
    Open = 3,
    Spread = 4,
    Broken = 5,
    Stab = 6
};
} // namespace ChordVoicingKind

struct ChordVoicing
{
    /** Ascending, without duplicates, each 0..127. */
    std::vector<int> pitches;
    int kind = ChordVoicingKind::Triad;
    juce::String kindName { "triad" };
};

/** "shell" ... "stab" for 0..6; "triad" for any other number. */
juce::String chordVoicingKindName(int kind);

/** Moves the list by whole octaves (-24..+24) so that its last pitch lands nearest targetTop;
    a tie keeps the lower shift. Nothing changes for targetTop 0 or less or an empty list. */
void fitRegister(std::vector<int>& pitches, int targetTop);

/** Root, third, fifth and seventh of the bar's progression degree, from 48 + root + offset. */
void chordTones(const ParsedStyle& style, int bar, int offset, int& root, int& third, int& fifth, int& seventh);

/** A voicing of the four chord tones for the complexity and density (both clamped to 0..1);
    one or two generator steps. */
ChordVoicing chooseChordVoicing(int root, int third, int fifth, int seventh, bool allowExtensions, int targetTop,
                                uint64_t& rngState, float complexity, float density);
