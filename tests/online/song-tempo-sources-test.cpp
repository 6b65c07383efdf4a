#include "online/song-tempo-sources.h"
#include "support/loopback-http-server.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

namespace
{

std::string bpmDatabaseRow(const std::string& artist, const std::string& title, const std::string& mix, int bpm)
{
    return "<tr><td class=artist><a href=\"/a\">" + artist + "</a></td><td class=title>" + title
           + "</td><td class=mix>" + mix + "</td><td class=bpm>" + std::to_string(bpm) + "</td></tr>";
}

std::string deezerItem(int id, const std::string& title)
{
    return "{\"id\": " + std::to_string(id) + ", \"title\": \"" + title + "\", \"artist\": {\"name\": \"Some One\"}}";
}
} // namespace

TEST(SongTempoSources, theSongBpmPageGivesTheFirstNumberInRangeAfterItsMarker)
{
    EXPECT_EQ(songBpmFromSongBpmPage("<p>99</p><span>x</span>>bpm</span> was 300 then 128 and 90").bpm, 128);
    EXPECT_EQ(songBpmFromSongBpmPage("The Tempo of this song is 1280 or 95").bpm, 95);
    EXPECT_EQ(songBpmFromSongBpmPage("no marker 120").bpm, 0);
    EXPECT_EQ(songBpmFromSongBpmPage(">BPM</span>" + juce::String::repeatedString("x", 790) + "1234").bpm, 0);
    EXPECT_EQ(songBpmFromSongBpmPage(">BPM</span>" + juce::String::repeatedString("x", 786) + "123").bpm, 123);
    EXPECT_EQ(songBpmFromSongBpmPage(">BPM</span>" + juce::String::repeatedString("x", 790) + "123").bpm, 0);
}

TEST(SongTempoSources, bpmDatabaseRowsScoreTheirMixText)
{
    // Each row alone: an exact title scores 1010, adjusted by its mix text.
    const struct
    {
        const char* mix;
        int bpm;
    } rows[] = { { "Radio Edit", 101 }, { "Club Mix", 102 }, { "", 103 }, { "-", 104 }, { "--", 105 }, { "Extended", 106 } };
    for (const auto& row : rows)
        EXPECT_EQ(songBpmFromBpmDatabasePage(bpmDatabaseRow("Some One", "Song Title", row.mix, row.bpm), "song title").bpm,
                  row.bpm);

    // An "Extended" row (1010) beats a remix (930) and loses to a plain one (1050); a row that
    // contains the query (710 + 40 = 750) loses to the exact remix.
    const auto page = bpmDatabaseRow("Some One", "Song Title", "Radio Edit", 101)
                      + bpmDatabaseRow("Some One", "Song Title", "Extended", 106)
                      + bpmDatabaseRow("Some One", "Song Title Again", "-", 110);
    EXPECT_EQ(songBpmFromBpmDatabasePage(page, "song title").bpm, 106);
    EXPECT_EQ(songBpmFromBpmDatabasePage(page + bpmDatabaseRow("Other", "Song Title", "--", 120), "song title").bpm, 120);
    EXPECT_EQ(songBpmFromBpmDatabasePage(page, "song title").source, "BPM Database");
}

TEST(SongTempoSources, bpmDatabaseNeedsAScoreOfTwoHundred)
{
    // Eight of the nine counted words shared: 200 + 80, minus 80 for a remix: 200, accepted;
    // seven shared: 190 after the remix penalty, refused.
    const juce::String key = "one two three four five six seven eight nine";
    const auto accepted = bpmDatabaseRow("x", "eight seven six five four three two one", "Club Mix", 140);
    const auto refused = bpmDatabaseRow("x", "seven six five four three two one", "Club Mix", 140);
    EXPECT_EQ(songBpmFromBpmDatabasePage(accepted, key).bpm, 140);
    EXPECT_EQ(songBpmFromBpmDatabasePage(refused, key).bpm, 0);
    EXPECT_EQ(songBpmFromBpmDatabasePage(bpmDatabaseRow("x", "Song Title", "-", 250), "song title").bpm, 0);
}

TEST(SongTempoSources, tunebatRoundsHalvesToEvenAndTakesTheBestMatch)
{
    const auto json = R"({"data": {"items": [
        {"n": "Song Title Live", "as": ["Some One"], "b": 120.0},
        {"n": "Song Title", "as": ["Some One", "Guest"], "b": 127.5},
        {"n": "Song Title", "as": [], "b": 250}]}})";
    const auto result = songBpmFromTunebatJson(json, "song title");
    EXPECT_EQ(result.bpm, 128);
    EXPECT_EQ(result.source, "Tunebat");
    EXPECT_EQ(songBpmFromTunebatJson(R"({"data": {"items": [{"n": "Other", "b": 100}]}})", "song title").bpm, 0);
    EXPECT_EQ(songBpmFromTunebatJson("  ", "song title").bpm, 0);
    EXPECT_EQ(songBpmFromTunebatJson("{\"data\": {\"items\": []}}", "song title").bpm, 0);
}

TEST(SongTempoSources, theFirstSourceThatAnswersEndsTheLookup)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", loopback::ok("<div><span>Tempo</span><span>>BPM</span> 300 128</div>"));

    const auto result = askSongTempoSources("  Song Title! ");
    EXPECT_EQ(result.bpm, 128);
    EXPECT_EQ(result.source, "SongBPM");
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].body, "query=Song%20Title%21");
    EXPECT_EQ(log[0].header("Origin"), server.baseUrl());
    EXPECT_EQ(log[0].header("Referer"), server.baseUrl() + "/");
    EXPECT_EQ(log[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(SongTempoSources, aChallengePageSendsTheLookupToTheNextSource)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", loopback::ok("<title>Just a moment...</title> >BPM</span> 128"));
    server.route("GET", "/music/search/", { 429, {}, bpmDatabaseRow("Some One", "Song Title", "-", 100), true });
    server.route("GET", "/api/tracks/search", loopback::ok(R"({"data": {"items": [{"n": "Song Title", "as": [], "b": 111}]}})"));

    const auto result = askSongTempoSources("Song Title");
    EXPECT_EQ(result.bpm, 111);
    EXPECT_EQ(result.source, "Tunebat");
    const auto search = server.requestsTo("/api/tracks/search");
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(search[0].query, "term=Song%20Title");
    EXPECT_EQ(search[0].header("Accept"), "application/json, text/plain, */*");
    EXPECT_EQ(server.requestsTo("/music/search/").at(0).query, "q=Song%20Title");
}

TEST(SongTempoSources, deezerAsksTheTempoOfAtMostTheFirstFiveMatches)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    std::string items;
    for (int id = 1; id <= 8; ++id)
        items += (id > 1 ? "," : "") + deezerItem(id, "Song Title");
    server.route("GET", "/search", loopback::ok("{\"data\": [" + items + "]}"));
    server.route("GET", "/track/1", loopback::ok("{\"bpm\": 0}"));
    server.route("GET", "/track/2", loopback::ok("{\"bpm\": 0}"));
    server.route("GET", "/track/3", loopback::ok("{\"bpm\": 95.0}"));
    for (int id = 4; id <= 8; ++id)
        server.route("GET", "/track/" + std::to_string(id), loopback::ok("{\"bpm\": 150}"));

    const auto result = askSongTempoSources("Song Title");
    EXPECT_EQ(result.bpm, 95);
    EXPECT_EQ(result.source, "Deezer");
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(server.requestsTo("/track/" + std::to_string(id)).size(), 1u) << id;
    for (int id = 6; id <= 8; ++id)
        EXPECT_TRUE(server.requestsTo("/track/" + std::to_string(id)).empty()) << id;
    EXPECT_EQ(server.requestsTo("/search").at(0).query, "q=Song%20Title&limit=8");
}

TEST(SongTempoSources, onlyPositiveIntegerIdsEnterATrackPath)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("GET", "/search",
                 loopback::ok(R"({"data": [{"id": "7/../admin", "title": "Song Title"}, {"id": -4, "title": "Song Title"},
                                   {"id": 2.5, "title": "Song Title"}]})"));
    EXPECT_EQ(askSongTempoSources("Song Title").bpm, 0);
    for (const auto& request : server.requests())
        EXPECT_NE(request.path.rfind("/track", 0), 0u) << request.target;
}

TEST(SongTempoSources, noSourceAnsweringGivesNoTempo)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    const auto result = askSongTempoSources("Song Title");
    EXPECT_EQ(result.bpm, 0);
    EXPECT_TRUE(result.source.isEmpty());
    EXPECT_EQ(server.requestCount(), 4u);
}
