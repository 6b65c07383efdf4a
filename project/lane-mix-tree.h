#pragma once

#include "song/arrangement.h"

#include <juce_data_structures/juce_data_structures.h>

/** The volumes and mutes a composed song's lanes carry, as projects and the saved state keep
    them beside the channels' effect settings. */
/** A track's lane holds at most this many parts. */
inline constexpr int kLanePartCount = 8;

struct LaneMix
{
    float stemGainDb[kTrackCount] {};
    bool trackMuted[kTrackCount] {};
    bool partMuted[kTrackCount][kLanePartCount] {}; // [track][part]
};

/** Stores each track's volume ("gainDb") and mute ("muted") on the "Stem" child of a
    "StemMixFx" tree with its id, and each part's mute ("partMuted") on the "Stem" child with
    the track's id inside the "PartMixFx" layer of that part. */
void writeLaneMix(juce::ValueTree& stemMixFx, juce::ValueTree& partMixFx, const LaneMix& mix);

/** What the two trees hold, volumes held to -24..+12 dB; anything they do not name (a tree
    written before they carried the lanes' mix, a damaged one) is 0 dB and unmuted. */
LaneMix readLaneMix(const juce::ValueTree& stemMixFx, const juce::ValueTree& partMixFx);
