#pragma once

#include "composer/melodic-motif.h"
#include "composer/melodic-notes.h"
#include "song/parsed-style.h"

#include <array>

// The chord layers, one bar per call: pad, strings, piano and guitar, and the articulated
// chord comping that plays the bed-like layers of the performer genres.

/** Strum hits of the guitar per pattern: country, then the four rhythm-chosen patterns. */
struct GuitarHits
{
    std::array<int, 4> steps {};
    int count = 0;
};

inline constexpr std::array<GuitarHits, 5> guitarStrumSteps { {
    { { 0, 4, 8, 12 }, 4 },
    { { 4, 11, 14, 0 }, 3 },
    { { 2, 7, 12, 0 }, 3 },
    { { 0, 3, 8, 13 }, 4 },
    { { 0, 6, 10, 0 }, 3 },
} };

/** The guitar's hits for a family, rhythm index and bar. */
const GuitarHits& guitarHitsFor(const ParsedStyle& style, int rhythmIndex, int bar);

void playPadBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                const MelodicLayer& layer, const MelodicBar& bar);
void playStringsBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                    const MelodicLayer& layer, const MelodicBar& bar);
void playPianoBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                  const MelodicLayer& layer, const MelodicBar& bar);
void playGuitarBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                   const MelodicLayer& layer, const MelodicBar& bar);

/** Comps the bar with a voicing led from the song's previous comping voicing (plan.compingTop). */
void playChordCompingBar(MelodicWriter& writer, const ParsedStyle& style, MelodicSongPlan& plan,
                         const MelodicLayer& layer, const MelodicBar& bar);
