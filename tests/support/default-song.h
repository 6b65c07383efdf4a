#pragma once

// The song the studio opens with, made the way the processor makes it: composed from the
// default request, then every content pass in the processor's order. Header-only so the
// engine tests and the benchmarks share it.

#include "fx/layer-fx-bank.h"
#include "composer/melodic-part-fx-bank.h"
#include "composer/composition-driver.h"
#include "sounds/drum-groove-pass.h"
#include "sounds/full-song-form.h"
#include "sounds/humanising-pass.h"
#include "sounds/kit-sample-choice.h"
#include "sounds/melodic-fill-pass.h"
#include "sounds/phrase-midi-pass.h"
#include "sounds/studio-instruments.h"

namespace default_song
{
inline constexpr const char* kGenre = "trap";
inline constexpr const char* kEmotion = "dark, confident";
inline constexpr int kSeed = 1;

/** The composed loop after the content passes that precede the full-song expansion; the
    part effects it asks for go into partFx. Another genre or seed gives that genre's default
    song as the studio makes it when the user picks the genre. */
inline Arrangement composeLoop(LayerFxBank& partFx, const char* genre = kGenre, int seed = kSeed)
{
    Arrangement loop = composeArrangement(genre, kEmotion, {}, seed, {}, {}, {});
    applyDrumGrooveMidi(loop, juce::File());
    fillMelodicParts(loop);
    assignStudioInstruments(loop);
    applyPhraseMidi(loop, {});
    humaniseMelodicParts(loop);
    applyMelodicPartFx(partFx, loop);
    return loop;
}

/** The loop laid out as the full song. */
inline Arrangement expandLoop(const Arrangement& loop)
{
    Arrangement song;
    expandToFullSong(song, loop);
    return song;
}
} // namespace default_song
