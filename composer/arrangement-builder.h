#pragma once

#include "song/arrangement.h"
#include "song/parsed-style.h"

#include <array>

class StudioContext;

// Turns a finished style into a song: the header, the eight tracks, drums and low end from the
// shared generator state, the built-in street pattern and the groove files for the styles that
// ask for them, and the melodic layers last.

/** Step positions (sixteenths 0..31 of a two-bar pair) of the street pattern's kick and 808 hits. */
using StreetRow = std::array<int, 7>;
inline constexpr std::array<StreetRow, 4> kStreetRows { {
    { 0, 6, 11, 16, 19, 26, 30 },
    { 0, 3, 10, 16, 22, 27, 30 },
    { 0, 7, 10, 16, 21, 26, 29 },
    { 0, 5, 11, 16, 19, 25, 30 },
} };

/** The 808 register for a note in the given bar: the chord root of the bar in the style's mode,
    kept inside MIDI 29..43. */
int eight08Pitch(const ParsedStyle& style, int bar);

/** Whether the style asks for the built-in street pattern ("street" or a "trap-" tag). */
bool usesStreetPattern(const ParsedStyle& style);

/** Whether the style takes its drum rhythm from the trap folder's MIDI files. */
bool usesGrooveImport(const ParsedStyle& style);

/** Replaces the drum and low-end tracks with the street pattern of the style's seed. */
void writeStreetPattern(Arrangement& song, const ParsedStyle& style);

/** Replaces kick/808, hats and snare rhythms with the grooves found in the folder, where found. */
void overlayMidiGrooves(Arrangement& song, const ParsedStyle& style, const juce::File& grooveFolder);

/** The complete song of a finished style, composed for the studio. Never fails. */
Arrangement buildArrangement(const ParsedStyle& style, StudioContext& studio);
