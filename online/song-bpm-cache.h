#pragma once

#include "online/song-tempo-sources.h"

#include <map>

// The tempos found for songs during this run, keyed by the normalised query. Never cleared,
// never written to disk; every stored tempo lies within 60..200.
class SongBpmCache
{
public:
    /** The entry of a normalised key; bpm 0 when there is none. */
    SongBpmResult find(const juce::String& key) const;

    /** Stores a found tempo (clamped to 60..200) under a non-empty key, replacing an older one. */
    void store(const juce::String& key, const SongBpmResult& result);

private:
    mutable juce::CriticalSection lock;
    std::map<juce::String, SongBpmResult> entries;
};

/** The process-wide cache. */
SongBpmCache& songBpmCache();

/** A tempo within 60..200. */
int clampSongBpm(int bpm);
