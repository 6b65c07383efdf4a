#pragma once

#include "composer/melodic-motif.h"
#include "composer/melodic-notes.h"
#include "song/parsed-style.h"

#include <array>

// The single-line layers, one bar per call: the lead carries the song's motif through a
// four-bar phrase (statement, answer, development, cadence); counter, arpeggio and bells
// accompany it on the same harmony.

/** Chord-tone index per eighth of the arpeggio: 0 root, 1 third, 2 fifth, 3 seventh. */
inline constexpr std::array<int, 8> arpChordSteps { 0, 2, 1, 2, 0, 1, 3, 2 };

void playLeadBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                 const MelodicLayer& layer, const MelodicBar& bar);
void playCounterBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                    const MelodicLayer& layer, const MelodicBar& bar);
void playArpBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                const MelodicLayer& layer, const MelodicBar& bar);
void playBellsBar(MelodicWriter& writer, const ParsedStyle& style, const MelodicSongPlan& plan,
                  const MelodicLayer& layer, const MelodicBar& bar);
