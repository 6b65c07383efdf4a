#pragma once

#include "engine/vocal-bank-mix-inputs.h"

// How solos turn into mutes for one render: with any solo on, every track and part that is not
// soloed (itself, or its whole track) falls silent, on top of the mutes already set.

inline constexpr int kSongTracks = 8;
inline constexpr int kPartsPerSongTrack = 8;

/** Folds the solo flags into the mutes, in place; nothing changes while no solo is on. A
    vocal-slot solo alone therefore mutes every track. */
void applySoloToMutes(const SoloState& solo, bool trackMute[kSongTracks], bool partMute[kSongTracks][kPartsPerSongTrack]);
