/*
 * Keeps found tempos in a map that threads share under one lock.
 */
#include "online/song-bpm-cache.h"

SongBpmResult SongBpmCache::find(const juce::String& key) const
{
    const juce::ScopedLock scoped(lock);
    const auto found = entries.find(key);
    return found == entries.end() ? SongBpmResult {} : found->second;
}

void SongBpmCache::store(const juce::String& key, const SongBpmResult& result)
{
    // A result without a tempo leaves an older entry untouched, so a failed lookup never
    // overwrites a found one.
    if (result.bpm <= 0 || key.isEmpty())
        return;
    const SongBpmResult clamped { clampSongBpm(result.bpm), result.source };
    const juce::ScopedLock scoped(lock);
    entries[key] = clamped;
}

SongBpmCache& songBpmCache()
{
    // Built on the first call; C++ makes that thread-safe.
    static SongBpmCache cache;
    return cache;
}

int clampSongBpm(int bpm)
{
    return juce::jlimit(kLowestSongBpm, kHighestSongBpm, bpm);
}
