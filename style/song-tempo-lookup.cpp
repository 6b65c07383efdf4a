#include "style/song-tempo-lookup.h"

#include "genres/genre-vocabulary.h"
#include "online/song-bpm-cache.h"
#include "style/reference-songs.h"

namespace
{
constexpr int kLongestIgnoredKey = 2;
constexpr const char* kLocalSource = "local";
} // namespace

SongBpmResult cachedSongBpm(const juce::String& query)
{
    const auto key = normaliseSongQuery(query);
    if (key.length() <= kLongestIgnoredKey)
        return {};
    const auto cached = songBpmCache().find(key);
    if (cached.bpm >= 1)
        return cached;

    const int local = localSongBpm(query);
    if (local < 1)
        return {};
    // The same clamp as the cache's, so the first answer and every later one agree.
    const SongBpmResult result { clampSongBpm(local), kLocalSource };
    storeSongBpm(key, result);
    return result;
}

void storeSongBpm(const juce::String& key, const SongBpmResult& result)
{
    songBpmCache().store(key, result);
}

SongBpmResult lookupSongBpm(const juce::String& query)
{
    const auto q = query.trim();
    const auto key = normaliseSongQuery(q);
    if (key.length() <= kLongestIgnoredKey)
        return {};
    if (const auto cached = cachedSongBpm(q); cached.bpm >= 1)
        return cached;

    const auto found = askSongTempoSources(q);
    if (found.bpm < 1)
        return {};
    storeSongBpm(key, found);
    return { clampSongBpm(found.bpm), found.source };
}
