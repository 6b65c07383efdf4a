#pragma once

#include "song/arrangement.h"

// The second content pass: trap drums reshaped, the low end made monophonic with the kicks
// on it, and answer parts added until the song has four melodic parts.
void fillMelodicParts(Arrangement& song);

/** Sorts the track's notes by start (stable) and deals them back to its parts by channel. */
void rebuildTrackParts(Arrangement& song, TrackId track);

/** The first track with the id, or null. */
TrackPattern* findTrackById(Arrangement& song, TrackId id);
