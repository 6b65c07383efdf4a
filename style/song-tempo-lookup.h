#pragma once

#include "online/song-tempo-sources.h"

// The tempo of a SONG / ARTIST text in whole BPM: from this run's cache, the built-in
// reference songs, or the web sources, in that order. The first answer is kept for the run.

/** The cache or the local reference data; never the network, so it may run on any thread.
    Queries of 2 characters or fewer (once normalised) give no tempo. */
SongBpmResult cachedSongBpm(const juce::String& query);

/** Keeps a found tempo, clamped to 60..200, under a normalised key. */
void storeSongBpm(const juce::String& key, const SongBpmResult& result);

/** cachedSongBpm, then the web sources; a web answer is cached, a failure is not. Blocks on the
    network; never called on the message thread. */
SongBpmResult lookupSongBpm(const juce::String& query);
