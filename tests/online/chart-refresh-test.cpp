/*
 * Tests the refresh that gathers charts from the web into a ChartStore, charts.json and one
 * top-songs file for each genre. A refresh first checks the time since the last attempt, then the
 * age of the stored charts, and only then sends requests: the chart mirrors, the most-played feeds
 * by country and a streaming chart. The rows are joined, families are shared between rows of the
 * same song, and the files are written. A loopback server plays all the sources, and a path
 * without a route counts as a source that gave nothing.
 */
#include "online/chart-refresh.h"

#include "common/guarded-json.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

namespace
{
// A fixed time, handed to refreshCharts as its clock, so that the age limits can be tested to the
// millisecond.
constexpr juce::int64 kNow = 1800000000000LL;
constexpr juce::int64 kHourMs = 3600000;
const std::string kMirrorAPath = "/billboard-hot-100/main/recent.json";
const std::string kMirrorBPath = "/billboard-json/main/billboard-hot-100/recent.json";
const std::string kUsFeedPath = "/api/v2/us/music/most-played/25/songs.json";
const std::string kUkFeedPath = "/api/v2/gb/music/most-played/20/songs.json";
const std::string kStreamingPath = "/chart/0/tracks";


// The second row is the same in each document, so one answering mirror adds two hits to the store.
std::string mirrorDocument(const std::string& title, const std::string& artist)
{
    return R"({"date": "2026-12-12", "data": [{"song": ")" + title + R"(", "artist": ")" + artist
           + R"(", "this_week": 1}, {"song": "Second Song", "artist": "Second Artist", "this_week": 2}]})";
}

// The trailing Music genre is joined to the first one, so a row's genre reads, for instance,
// Hip-Hop/Rap Music.
std::string feedResult(const std::string& name, const std::string& artist, const std::string& genre)
{
    return R"({"name": ")" + name + R"(", "artistName": ")" + artist + R"(", "genres": [{"name": ")" + genre
           + R"("}, {"name": "Music"}]})";
}

std::string feed(const std::vector<std::string>& results)
{
    std::string joined;
    for (const auto& result : results)
        joined += (joined.empty() ? "" : ",") + result;
    return R"({"feed": {"updated": "2026-12-15", "results": [)" + joined + "]}}";
}

struct RefreshFixture
{
    // The order of the members matters: the sources need the server's address, and the store needs
    // its file. The file itself does not exist until a test or a refresh writes it.
    loopback::HttpServer server;
    WebSourcesAt sources { server.baseUrl() };
    juce::File chartsFile = sandbox::freshFolder("charts").getChildFile("charts.json");
    ChartStore store { chartsFile };

    void writeStoredCharts(juce::int64 fetchedMs)
    {
        ChartHit hit { "Stored Song", "Stored Artist", "US", "pop", "Pop", "Apple Music", "", 1 };
        // The store already exists when the file is written, so call this before the first
        // refresh, which must still find it. A failed ASSERT leaves only this helper, not the test
        // that called it.
        ASSERT_TRUE(chartsFile.replaceWithText(chartsJsonText({ hit }, {}, fetchedMs)));
    }

    void refreshAt(juce::int64 now)
    {
        refreshCharts(store, [now] { return now; });
    }
};

juce::File topSongsFile(const juce::String& genre)
{
    // These files belong to the genre folders, not to the fixture's charts folder, so a second
    // fixture in the same test would write to the same ones.
    return genreFolder(genre).getChildFile(kTopSongsFileName);
}
} // namespace

TEST(ChartRefresh, genreTextsClassifyIntoChartFamilies)
{
    // Several texts hold more than one known word. Dancehall must not fall to Dance, which means
    // house, and Southern Trap Rap must become trap although Rap alone suggests hiphop. A text
    // without a known word has no family.
    const struct
    {
        const char* text;
        const char* family;
    } cases[] = {
        { "Hip-Hop/Rap", "hiphop" }, { "R&B/Soul", "rnb" },     { "Dance", "house" },
        { "Dancehall", "dancehall" }, { "Trap", "trap" },        { "Southern Trap Rap", "trap" },
        { "Afro-Pop", "afrobeats" },  { "K-Pop", "pop" },         { "Música Mexicana", "" },
        { "Amapiano log drum", "amapiano" }, { "", "" },
    };
    // The table holds UTF-8, and a juce::String made straight from a char pointer expects plain
    // ASCII; the accent needs the explicit conversion.
    for (const auto& c : cases)
        EXPECT_EQ(classifyChartGenre(juce::String(juce::CharPointer_UTF8(c.text))), c.family) << c.text;
}

TEST(ChartRefresh, theMirrorNumberOneIsTheEntryAtPositionOne)
{
    // The second row has this_week 2 and rank 1 and still counts as position one. The mirror gives
    // no genre, so the family comes from the word Trap in the title.
    const auto numberOne = parseMirrorNumberOne(R"({"date": "2026-12-12", "data": [
        {"song": "Other", "artist": "X", "this_week": 3},
        {"song": "Trap Anthem", "artist": "Some One", "this_week": 2, "rank": 1}]})");
    EXPECT_TRUE(numberOne.ok);
    EXPECT_EQ(numberOne.title, "Trap Anthem");
    EXPECT_EQ(numberOne.family, "trap");
    EXPECT_EQ(numberOne.source, "Billboard Hot 100");
    EXPECT_EQ(numberOne.chartDate, "2026-12-12");

    // With no row at position one, the first row is taken. Its title names no genre, so the family
    // falls back to pop.
    const auto first = parseMirrorNumberOne(R"({"data": [{"name": "Quiet Tune", "artist": "Y", "this_week": 4}]})");
    EXPECT_EQ(first.title, "Quiet Tune");
    EXPECT_EQ(first.family, "pop");
    EXPECT_FALSE(parseMirrorNumberOne("[1, 2]").ok);
}

TEST(ChartRefresh, mostPlayedRowsCountDroppedResultsInTheirRank)
{
    std::vector<ChartHit> hits;
    // The middle result has no name and is dropped but still uses up position 2, so Three keeps
    // its true rank of 3. Numbering the kept rows would make it 2.
    parseMostPlayedFeed(feed({ feedResult("One", "A", "Hip-Hop/Rap"), R"({"artistName": "B"})",
                               feedResult("Three", "C", "R&B/Soul") }),
                        "NG", hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].rank, 1);
    EXPECT_EQ(hits[0].genre, "Hip-Hop/Rap Music");
    EXPECT_EQ(hits[0].family, "hiphop");
    EXPECT_EQ(hits[0].region, "NG");
    EXPECT_EQ(hits[0].chartDate, "2026-12-15");
    EXPECT_EQ(hits[1].title, "Three");
    EXPECT_EQ(hits[1].rank, 3);
    EXPECT_EQ(hits[1].family, "rnb");
}

TEST(ChartRefresh, freshStoredChartsMakeNoRequest)
{
    RefreshFixture fresh;
    // Seventeen hours is still fresh; the case below shows that exactly 18 hours is stale.
    fresh.writeStoredCharts(kNow - 17 * kHourMs);
    fresh.refreshAt(kNow);
    EXPECT_EQ(fresh.server.requestCount(), 0u);
    // The attempt is recorded although nothing was fetched, so the time is set before the age of
    // the charts is looked at.
    EXPECT_EQ(fresh.store.lastAttemptMs(), kNow);

    RefreshFixture stale;
    stale.writeStoredCharts(kNow - 18 * kHourMs);
    stale.refreshAt(kNow);
    EXPECT_GT(stale.server.requestCount(), 0u);

    RefreshFixture neverFetched;
    // A fetch time of zero stands for charts that were not fetched, and must lead to requests as
    // well.
    neverFetched.writeStoredCharts(0);
    neverFetched.refreshAt(kNow);
    EXPECT_GT(neverFetched.server.requestCount(), 0u);
}

TEST(ChartRefresh, attemptsAreAtLeastFifteenMinutesApart)
{
    RefreshFixture fixture;
    // One millisecond short of the 900000 that make fifteen minutes.
    fixture.store.setLastAttemptMs(kNow - 899999);
    fixture.refreshAt(kNow);
    EXPECT_EQ(fixture.server.requestCount(), 0u);
    // A refused attempt leaves the time alone. If it were moved to now, frequent calls would keep
    // pushing the next refresh away.
    EXPECT_EQ(fixture.store.lastAttemptMs(), kNow - 899999);

    fixture.store.setLastAttemptMs(kNow - 900000);
    fixture.refreshAt(kNow);
    EXPECT_GT(fixture.server.requestCount(), 0u);
    EXPECT_EQ(fixture.store.lastAttemptMs(), kNow);
}

TEST(ChartRefresh, nothingFetchedLeavesTheStoreAndFilesAlone)
{
    RefreshFixture fixture;
    fixture.refreshAt(kNow);
    // Nothing is routed, so each source fails. The first mirror gives no number one, and the count
    // therefore includes the second mirror too.
    EXPECT_EQ(fixture.server.requestCount(), 11u);
    EXPECT_EQ(fixture.store.lastAttemptMs(), kNow);
    // A refresh without rows must not write an empty file, which would replace older charts that
    // are still useful.
    EXPECT_FALSE(fixture.chartsFile.exists());
    EXPECT_TRUE(fixture.store.copyHits().empty());
}

TEST(ChartRefresh, aMirrorWithANumberOneSparesTheSecondMirror)
{
    RefreshFixture first;
    first.server.route("GET", kMirrorAPath, loopback::ok(mirrorDocument("Top Song", "Top Artist")));
    first.server.route("GET", kMirrorBPath, loopback::ok(mirrorDocument("Other Song", "Other Artist")));
    first.refreshAt(kNow);
    // Both mirrors could answer, so the missing request shows a decision and not a failure.
    EXPECT_TRUE(first.server.requestsTo(kMirrorBPath).empty());
    EXPECT_EQ(first.store.usNumberOne().title, "Top Song");

    RefreshFixture second;
    second.server.route("GET", kMirrorBPath, loopback::ok(mirrorDocument("Other Song", "Other Artist")));
    second.refreshAt(kNow);
    EXPECT_EQ(second.server.requestsTo(kMirrorBPath).size(), 1u);
    EXPECT_EQ(second.store.usNumberOne().title, "Other Song");
    const auto hits = second.store.copyHits();
    // Only the mirror answered, so its two rows are all there is.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].source, "Billboard Hot 100 (community mirror)");
    EXPECT_EQ(hits[0].chartDate, "2026-12-12");
    for (const auto& request : second.server.requests())
        EXPECT_EQ(request.header("User-Agent"), "VELTORTromz/2.0 (chart study)");
}

TEST(ChartRefresh, aRefreshFillsTheStoreChartsJsonAndEveryGenresTopSongs)
{
    RefreshFixture fixture;
    fixture.server.route("GET", kMirrorAPath, loopback::ok(mirrorDocument("Crown Song", "Big Name")));
    // The feed repeats Crown Song on purpose. The store keeps both rows, while the genre's
    // top-songs file must list the song once for this region.
    fixture.server.route("GET", kUsFeedPath,
                         loopback::ok(feed({ feedResult("Crown Song", "Big Name", "Hip-Hop/Rap"),
                                     feedResult("Crown Song", "Big Name", "Hip-Hop/Rap"),
                                     feedResult("Island Wave", "Sea Singer", "Dancehall") })));
    fixture.server.route("GET", kUkFeedPath, loopback::ok(feed({ feedResult("Crown Song", "Big Name", "Hip-Hop/Rap") })));
    fixture.server.route("GET", kStreamingPath,
                         loopback::ok(R"({"data": [{"title": "Crown Song", "artist": {"name": "Big Name"}, "album": {"title": "Crowns"}},
                                           {"title": "Crown Song", "artist": {"name": "Big Name & Friend"}, "album": {"title": "Crowns"}}]})"));
    fixture.refreshAt(kNow);

    const auto hits = fixture.store.copyHits();
    // Two mirror rows, three from the US feed, one from the UK and two from streaming make eight,
    // in that order. The streaming rows are therefore 6 and 7.
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[0].family, "hiphop"); // the mirror row takes the family of the feed's row
    EXPECT_EQ(hits[6].family, "hiphop"); // so does the streaming row
    EXPECT_EQ(hits[7].family, "");       // a different artist text keeps none
    EXPECT_EQ(fixture.store.usNumberOne().title, "Crown Song");
    EXPECT_TRUE(fixture.chartsFile.existsAsFile());

    const auto hiphop = guardedjson::readFile(topSongsFile("hiphop"));
    EXPECT_EQ(static_cast<int>(hiphop["schema"]), 2);
    EXPECT_EQ(hiphop["family"].toString(), "hiphop");
    EXPECT_EQ(hiphop["coverage"].toString(), "metadata only");
    const auto* songs = hiphop["songs"].getArray();
    ASSERT_NE(songs, nullptr);
    // The mirror row, the US row once although the feed lists it twice, the UK row, the streaming row.
    ASSERT_EQ(songs->size(), 4);
    EXPECT_EQ((*songs)[1]["region"].toString(), "US");
    EXPECT_EQ((*songs)[2]["region"].toString(), "UK");
    EXPECT_EQ(guardedjson::readFile(topSongsFile("dancehall"))["songs"].size(), 1);
    // A missing file would also give size 0 here; the loop below checks that each genre's file
    // really exists.
    EXPECT_EQ(guardedjson::readFile(topSongsFile("jazz"))["songs"].size(), 0);

    std::map<juce::String, juce::MemoryBlock> before;
    for (const auto& genre : GenreTable)
    {
        const auto file = topSongsFile(genre.id);
        ASSERT_TRUE(file.existsAsFile()) << genre.id;
        file.loadFileAsData(before[genre.id]);
    }
    // Empties the log, so that the next count covers the second refresh alone.
    fixture.server.clearLog();
    // One millisecond past 18 hours clears both limits, the age of the charts and the gap between
    // attempts.
    fixture.refreshAt(kNow + 18 * kHourMs + 1);
    EXPECT_GT(fixture.server.requestCount(), 0u);
    for (const auto& genre : GenreTable)
    {
        juce::MemoryBlock after;
        topSongsFile(genre.id).loadFileAsData(after);
        // The same charts at a later time must give the same bytes, so the time of a refresh may
        // leave no mark in these files.
        EXPECT_EQ(after, before[genre.id]) << genre.id;
    }
}

TEST(ChartRefresh, withoutAMirrorTheFirstUsRowIsTheNumberOne)
{
    RefreshFixture fixture;
    // The UK row is there to show that not just any row will do: without a mirror, the number one
    // must come from the US feed.
    fixture.server.route("GET", kUkFeedPath, loopback::ok(feed({ feedResult("Uk Song", "Uk Artist", "Pop") })));
    fixture.server.route("GET", kUsFeedPath, loopback::ok(feed({ feedResult("Us Song", "Us Artist", "Country") })));
    fixture.refreshAt(kNow);
    const auto numberOne = fixture.store.usNumberOne();
    EXPECT_TRUE(numberOne.ok);
    EXPECT_EQ(numberOne.title, "Us Song");
    EXPECT_EQ(numberOne.family, "country");
    EXPECT_EQ(numberOne.source, "Apple Music US");
}
