/*
 * Tests how an artist is found in chart documents and through an artist search on the web. A score
 * for how well a credit names the artist underlies both: it picks the best chart row, and it
 * decides which search candidate is worth a second request for top tracks. The web tests point the
 * sources at a loopback server, which must exist before WebSourcesAt and must answer both steps,
 * search first and tracks second.
 */
#include "online/artist-lookups.h"
#include "support/loopback-http-server.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

TEST(ArtistLookups, creditScoresRankHowCloselyACreditNamesTheArtist)
{
    // An exact credit gives 1000 and one that begins with the artist 800. A later mention gives
    // 500 after featuring, feat or with, and 600 otherwise. Inside a longer word the four letters
    // of nova still count, but the three of abc do not, though abc as a word of its own does.
    const struct
    {
        const char* query;
        const char* credit;
        int score;
    } cases[] = {
        { "some artist", "some artist", 1000 },
        { "some artist", "some artist featuring other", 800 },
        { "some artist", "other featuring some artist", 500 },
        { "some artist", "other feat some artist", 500 },
        { "some artist", "other with some artist", 500 },
        { "some artist", "other ft some artist", 600 },
        { "some artist", "other x some artist", 600 },
        { "some artist", "other and some artist", 600 },
        { "nova", "supernova band", 600 },
        { "abc", "xabcx", 0 },
        { "abc", "the abc", 600 },
        { "", "anything", 0 },
        { "someone", "", 0 },
        { "some artist", "different", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(artistCreditScore(c.query, c.credit), c.score) << c.query << " / " << c.credit;
}

TEST(ArtistLookups, theChartMirrorGivesTheBestScoringRowAndTheBetterPositionOnTies)
{
    // Both Some Artist rows score 1000, so position 12 beats 40. The guest spot has the better
    // position 2 but scores only 500, and the row at position 1 is passed over for its empty
    // title. The winner also uses the other key names, name and rank.
    const auto json = R"({"data": [
        {"song": "Guest Spot", "artist": "Other featuring Some Artist", "this_week": 2},
        {"song": "Lower", "artist": "Some Artist", "this_week": 40},
        {"name": "Higher", "artist": "Some Artist", "rank": 12},
        {"song": "", "artist": "Some Artist", "this_week": 1}]})";
    const auto match = findArtistInChartMirror(json, "some artist");
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.title, "Higher");
    EXPECT_EQ(match.artist, "Some Artist");
    EXPECT_EQ(match.source, "billboard");
    EXPECT_EQ(match.rank, 12);

    // An empty chart, unreadable text and an artist without a row all end as not found, with no
    // error to handle.
    EXPECT_FALSE(findArtistInChartMirror("{\"data\": []}", "some artist").found);
    EXPECT_FALSE(findArtistInChartMirror("not json", "some artist").found);
    EXPECT_FALSE(findArtistInChartMirror(json, "nobody here").found);
}

TEST(ArtistLookups, unreachableSourcesFindNothing)
{
    for (int mirror = 0; mirror < kChartMirrorCount; ++mirror)
        EXPECT_TRUE(fetchChartMirrorDocument(mirror).isEmpty());
    EXPECT_FALSE(fetchArtistTopSongs("Some Artist").found);
}

namespace
{
} // namespace

TEST(ArtistLookups, theChartMirrorsAreFetchedInChartStudyOrder)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("GET", "/billboard-hot-100/main/recent.json", loopback::ok("{\"data\": [1]}"));
    server.route("GET", "/billboard-json/main/billboard-hot-100/recent.json", loopback::ok("{\"data\": [2]}"));
    EXPECT_EQ(fetchChartMirrorDocument(0), "{\"data\": [1]}");
    EXPECT_EQ(fetchChartMirrorDocument(1), "{\"data\": [2]}");
    // Index 2 has no source behind it: it gives an empty text and, as the count below shows, sends
    // no request.
    EXPECT_TRUE(fetchChartMirrorDocument(2).isEmpty());
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(ArtistLookups, aOneLetterArtistMakesNoRequest)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // Without its spaces and punctuation the name is a single letter, too little to search for.
    EXPECT_FALSE(fetchArtistTopSongs(" X! ").found);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ArtistLookups, theExactArtistWithTheirFirstCreditedTrackWins)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // Nova Band has by far the most fans but only begins with the name, so it scores 800 against
    // 1000 for the exact names. Popularity must not outweigh the match.
    server.route("GET", "/search/artist", loopback::ok(R"({"data": [
        {"id": 11, "name": "Nova Band", "nb_fan": 900000},
        {"id": 12, "name": "Nova", "nb_fan": 10},
        {"id": 13, "name": "Nova", "nb_fan": 5}]})"));
    // The first track belongs to someone else, so the choice moves on to the first one credited to
    // the artist.
    server.route("GET", "/artist/12/top", loopback::ok(R"({"data": [
        {"title": "Cover", "artist": {"name": "Someone Else"}},
        {"title": "Bright Light", "artist": {"name": "Nova"}}]})"));

    const auto match = fetchArtistTopSongs("  Nova ");
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.title, "Bright Light");
    EXPECT_EQ(match.artist, "Nova");
    EXPECT_EQ(match.source, "deezer");
    // Zero, because a place in an artist's top tracks is not a chart position.
    EXPECT_EQ(match.rank, 0);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/search/artist?q=Nova&limit=8");
    EXPECT_EQ(log[1].target, "/artist/12/top?limit=10");
    EXPECT_EQ(log[1].header("User-Agent"), "VELTORTromz/2.0 (chart study)");
}

TEST(ArtistLookups, withoutACreditedTrackTheFirstTrackIsCreditedToTheBestArtist)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // The id is a text here and a number in the test above; both forms must be accepted.
    server.route("GET", "/search/artist", loopback::ok(R"({"data": [{"id": "21", "name": "The Nova Crew", "nb_fan": 3}]})"));
    server.route("GET", "/artist/21/top", loopback::ok(R"({"data": [{"title": "Opening", "artist": {"name": "Various"}}]})"));
    const auto match = fetchArtistTopSongs("Nova Crew");
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.title, "Opening");
    // The track's own credit, Various, is not passed on; the match names the artist that the
    // search found.
    EXPECT_EQ(match.artist, "The Nova Crew");
}

TEST(ArtistLookups, weakOrUnsafeCandidatesAskForNoTopTracks)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // Each candidate fails for its own reason: the first scores only 500 as a guest, the second
    // has an id that is no plain number and would alter the request path, and the third has id 0.
    server.route("GET", "/search/artist", loopback::ok(R"({"data": [
        {"id": 31, "name": "Somebody featuring AC/DC & Co", "nb_fan": 1},
        {"id": "31/../../x", "name": "AC/DC & Co", "nb_fan": 1},
        {"id": 0, "name": "AC/DC & Co", "nb_fan": 1}]})"));
    EXPECT_FALSE(fetchArtistTopSongs("AC/DC & Co").found);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    // The slash, the spaces and the ampersand are escaped. A bare ampersand would end the q
    // parameter after AC/DC.
    EXPECT_EQ(log[0].target, "/search/artist?q=AC%2FDC%20%26%20Co&limit=8");
}
