/*
 * Finds the tempo of a song by asking the cache, then the local song table, then web sources, and
 * keeps what it finds. A loopback server stands in for the web, and its request count shows when
 * the network was used. The cache is shared by the whole process, so each test uses song names of
 * its own.
 */
#include "style/song-tempo-lookup.h"

#include "online/song-bpm-cache.h"
#include "support/loopback-http-server.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

namespace
{
loopback::Reply songBpmPage(int bpm)
{
    return loopback::ok("<span>>BPM</span> " + std::to_string(bpm));
}
} // namespace

TEST(SongTempoLookup, queriesOfTwoCharactersOrFewerAskNothing)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", songBpmPage(120));
    // Texts this short ask nothing even though the server would answer 120. The three-character
    // query at the end does get that answer, which proves that the route works.
    for (const char* text : { "ab", "a!", "?!", "   " })
    {
        EXPECT_EQ(lookupSongBpm(text).bpm, 0) << text;
        EXPECT_EQ(cachedSongBpm(text).bpm, 0) << text;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(lookupSongBpm("a-b").bpm, 120);
}

TEST(SongTempoLookup, spellingsOfOneSongShareOneCacheEntry)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", songBpmPage(128));

    const auto first = lookupSongBpm("Song Title!");
    EXPECT_EQ(first.bpm, 128);
    EXPECT_EQ(first.source, "SongBPM");
    // The cache key is the lower-case title without punctuation or extra spaces. The other
    // spellings reduce to the same key, so one request serves them all.
    EXPECT_EQ(songBpmCache().find("song title").bpm, 128);
    for (const char* spelling : { "song  title", " SONG TITLE " })
    {
        EXPECT_EQ(cachedSongBpm(spelling).bpm, 128) << spelling;
        EXPECT_EQ(lookupSongBpm(spelling).source, "SongBPM") << spelling;
    }
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(SongTempoLookup, aFailedLookupIsAskedAgainNextTime)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // No route is set, so each source fails. The 0 must not be cached, or the song would never be
    // asked for again; the second lookup therefore makes as many requests as the first.
    EXPECT_EQ(lookupSongBpm("Nowhere Found Tune").bpm, 0);
    EXPECT_EQ(songBpmCache().find("nowhere found tune").bpm, 0);
    const auto asked = server.requestCount();
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(lookupSongBpm("Nowhere Found Tune").bpm, 0);
    EXPECT_EQ(server.requestCount(), 2 * asked);
}

TEST(SongTempoLookup, aLocalReferenceSongIsAnsweredAndKeptWithoutTheNetwork)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    const auto local = lookupSongBpm("Blinding Lights");
    EXPECT_EQ(local.bpm, 171);
    EXPECT_EQ(local.source, "local");
    EXPECT_EQ(songBpmCache().find("blinding lights").source, "local");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SongTempoLookup, storedTemposAreClampedSoEveryAnswerAgrees)
{
    // Tempos are limited to 60 to 200 when stored: 250 becomes 200 and 20 becomes 60. A tempo of 0
    // means unknown and is not stored, rather than being raised to 60, and an empty title is
    // refused as a key.
    storeSongBpm("far too fast", { 250, "local" });
    storeSongBpm("far too slow", { 20, "local" });
    storeSongBpm("", { 120, "local" });
    storeSongBpm("no tempo", { 0, "local" });
    EXPECT_EQ(cachedSongBpm("Far too fast").bpm, 200);
    EXPECT_EQ(cachedSongBpm("Far too slow").bpm, 60);
    EXPECT_EQ(songBpmCache().find("").bpm, 0);
    EXPECT_EQ(songBpmCache().find("no tempo").bpm, 0);
}
