#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <vector>

// The song form of a full song and the pass that turns a composed loop into a song of
// about three minutes (sections, per-section drop-outs and fades, FX one-shots).

enum class SectionKind : int
{
    Intro = 0,
    Verse = 1,
    Hook = 2,
    Verse2 = 3,
    Hook2 = 4,
    Bridge = 5,
    FinalHook = 6,
    Outro = 7
};

struct SongSection
{
    int kind = 0;
    int startBar = 0;
    int endBar = 0; // exclusive

    bool operator==(const SongSection&) const = default;
};

/** The sections of the song from bar 0 to its last bar, without gaps. */
std::vector<SongSection> buildSongForm(const Arrangement& song);

/** The bar count of the full song made from a loop at this tempo. */
int fullSongBars(int bpm);

/** The length in ticks of an FX one-shot of this many seconds played at the given pitch. */
int fxOneShotTicks(double seconds, int pitch, int bpm, int ppq);

/** The user's FX catalogue (read only). */
juce::File fxCatalogueFile();

/** Replaces `out` with the loop laid out as a full song; a loop that is already a full song is only copied. */
void expandToFullSong(Arrangement& out, const Arrangement& loop);
