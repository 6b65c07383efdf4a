/*
 * Adds mutes from the solo flags to the caller's arrays; a mute already set stays set.
 */
#include "processor/solo-mutes.h"

void applySoloToMutes(const SoloState& solo, bool trackMute[kSongTracks], bool partMute[kSongTracks][kPartsPerSongTrack])
{
    if (!anySoloActive(solo))
        return;
    for (int track = 0; track < kSongTracks; ++track)
    {
        // A soloed part keeps its track open; unless the track is soloed too, its other parts are
        // muted below.
        bool anyPartSoloed = false;
        for (int part = 0; part < kPartsPerSongTrack; ++part)
            anyPartSoloed = anyPartSoloed || solo.parts[track][part];
        const bool trackSoloed = solo.tracks[track];
        trackMute[track] = trackMute[track] || !(trackSoloed || anyPartSoloed);
        for (int part = 0; part < kPartsPerSongTrack; ++part)
            partMute[track][part] = partMute[track][part] || !(trackSoloed || solo.parts[track][part]);
    }
}
