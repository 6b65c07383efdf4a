#include "online/chart-store.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
juce::File chartsFileWith(const char* folder, const juce::String& json)
{
    const auto file = sandbox::freshFolder(folder).getChildFile(kChartsJsonFileName);
    if (json.isNotEmpty())
        file.replaceWithText(json);
    return file;
}

ChartHit hit(const char* title, const char* artist, const char* region)
{
    ChartHit row;
    row.title = title;
    row.artist = artist;
    row.region = region;
    row.family = "trap";
    row.genre = "Hip-Hop";
    row.source = "Apple Music";
    row.chartDate = "2026-12-01";
    row.rank = 3;
    return row;
}
} // namespace

TEST(ChartStore, withoutAFileTheStoreIsEmpty)
{
    ChartStore store(chartsFileWith("charts-none", {}));
    EXPECT_TRUE(store.copyHits().empty());
    const auto numberOne = store.usNumberOne();
    EXPECT_FALSE(numberOne.ok);
    EXPECT_EQ(numberOne.family, "pop");
    EXPECT_EQ(numberOne.source, "Billboard Hot 100");
    EXPECT_EQ(store.fetchedMs(), 0);
}

TEST(ChartStore, rowsAreReadLeniently)
{
    ChartStore store(chartsFileWith("charts-rows", R"({"fetchedMs": 1765000000123, "hits": [
        {"title": "First Song", "artist": "Some Artist", "region": "UK", "family": "pop", "genre": "Pop",
         "source": "Apple Music", "chartDate": "2026-12-01", "rank": 1},
        {"title": "", "artist": "Nobody", "region": "US"},
        {"title": "No Feed", "family": "trap", "rank": 7},
        "not a row"],
        "billboardUsNumberOne": {"ok": true, "title": "", "artist": "X"}})"));

    const auto hits = store.copyHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].title, "First Song");
    EXPECT_EQ(hits[0].region, "UK");
    EXPECT_EQ(hits[0].family, "pop");
    EXPECT_EQ(hits[0].chartDate, "2026-12-01");
    EXPECT_EQ(hits[0].rank, 1);
    EXPECT_EQ(hits[1].title, "No Feed");
    EXPECT_TRUE(hits[1].family.isEmpty());
    EXPECT_EQ(hits[1].rank, 7);
    EXPECT_EQ(store.fetchedMs(), 1765000000123);
    // A stored number one without a title is not ok, and no hit is from the US.
    EXPECT_FALSE(store.usNumberOne().ok);
}

TEST(ChartStore, theFirstUsHitStandsInForAMissingNumberOne)
{
    ChartStore store(chartsFileWith("charts-us", R"({"hits": [
        {"title": "Abroad", "artist": "A", "region": "UK", "source": "Apple Music"},
        {"title": "Home Run", "artist": "B", "region": "US", "source": "Deezer", "chartDate": "x"}],
        "billboardUsNumberOne": {"ok": false, "title": "Old"}})"));

    const auto numberOne = store.usNumberOne();
    EXPECT_TRUE(numberOne.ok);
    EXPECT_EQ(numberOne.title, "Home Run");
    EXPECT_EQ(numberOne.artist, "B");
    EXPECT_EQ(numberOne.family, "pop");
    EXPECT_EQ(numberOne.source, "Apple Music US");
    EXPECT_TRUE(numberOne.chartDate.isEmpty());
}

TEST(ChartStore, brokenFilesLeaveTheStoreEmpty)
{
    for (const char* text : { "{\"hits\": [", "[1, 2]", "{\"hits\": {\"title\": \"x\"}}", "\x01garbage" })
    {
        ChartStore store(chartsFileWith("charts-broken", text));
        EXPECT_TRUE(store.copyHits().empty()) << text;
        EXPECT_FALSE(store.usNumberOne().ok) << text;
    }
}

TEST(ChartStore, theFileIsReadOncePerRun)
{
    const auto file = chartsFileWith("charts-once", R"({"hits": [{"title": "Kept", "source": "Deezer"}]})");
    ChartStore store(file);
    ASSERT_EQ(store.copyHits().size(), 1u);
    ASSERT_TRUE(file.deleteFile());
    EXPECT_EQ(store.copyHits().size(), 1u);
}

TEST(ChartStore, aRefreshRewritesTheFileOnOneLineInKeyOrder)
{
    const auto file = chartsFileWith("charts-write", {});
    ChartStore store(file);
    ChartNumberOne numberOne;
    numberOne.ok = true;
    numberOne.title = "Top";
    numberOne.artist = "Star";
    ASSERT_TRUE(store.storeRefresh({ hit("Song A", "Artist A", "US"), hit("Song B", "Artist B", "global") },
                                   numberOne, 42));

    const auto text = file.loadFileAsString();
    EXPECT_FALSE(text.containsChar('\n'));
    EXPECT_TRUE(text.startsWith("{\"fetchedMs\": 42, \"hits\": [{\"title\": \"Song A\", \"artist\": \"Artist A\", "
                                "\"region\": \"US\", \"family\": \"trap\", \"genre\": \"Hip-Hop\", \"source\": "
                                "\"Apple Music\", \"chartDate\": \"2026-12-01\", \"rank\": 3}"));
    EXPECT_TRUE(text.endsWith("\"billboardUsNumberOne\": {\"ok\": true, \"title\": \"Top\", \"artist\": \"Star\", "
                              "\"family\": \"pop\", \"source\": \"Billboard Hot 100\", \"chartDate\": \"\"}}"));
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);

    ChartStore reread(file);
    const auto hits = reread.copyHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].title, "Song B");
    EXPECT_EQ(hits[1].region, "global");
    EXPECT_EQ(reread.usNumberOne().title, "Top");
    EXPECT_EQ(reread.fetchedMs(), 42);
}

TEST(ChartStore, aRefreshWithoutResultsKeepsWhatTheStoreHad)
{
    const auto file = chartsFileWith("charts-keep", {});
    ChartStore store(file);
    ChartNumberOne numberOne;
    numberOne.ok = true;
    numberOne.title = "Top";
    ASSERT_TRUE(store.storeRefresh({ hit("Song A", "Artist A", "US") }, numberOne, 1));
    ASSERT_TRUE(store.storeRefresh({}, ChartNumberOne {}, 2));

    EXPECT_EQ(store.copyHits().size(), 1u);
    EXPECT_EQ(store.usNumberOne().title, "Top");
    EXPECT_EQ(store.fetchedMs(), 2);
}

TEST(ChartStore, theStudiosStoreFileLivesInTheUserApplicationDataFolder)
{
    EXPECT_EQ(chartsJsonFile().getFileName(), "charts.json");
    EXPECT_EQ(chartsJsonFile().getParentDirectory().getFileName(), "VELTOR Tromz");
}
