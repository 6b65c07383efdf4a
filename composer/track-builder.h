#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <vector>

// The working record of one track while the drum or low-end generator fills it. Parts are
// collected here and only those that received notes reach the song at commit.
struct TrackBuilder
{
    TrackBuilder(Arrangement& song, TrackId trackId);

    TrackId track;
    TrackPattern& pattern;
    std::vector<PatternPart> parts;
};

/** The song track whose id matches (the first of tracks 0..6), else the last track. */
TrackPattern& findTrack(Arrangement& song, TrackId track);
const TrackPattern& findTrack(const Arrangement& song, TrackId track);

/** Appends a part with the given role and gain, named by its tag and coloured by role. */
PatternPart& addBuilderPart(TrackBuilder& builder, const juce::String& role, float gain);

/** The drum part colour of a role on a track (hat roles on HATS, accents elsewhere, else the track's). */
uint32_t builderPartColour(TrackId track, const juce::String& role);

/** Keeps only the parts that hold notes, renumbers their notes and the track's notes by the
    kept order (dropping notes of removed parts), and replaces the track's part list. */
void commitTrackBuilder(TrackBuilder& builder, Arrangement& song);
