/*
 * Turns the text a user types as a reference into a title, an artist, a source and a verified
 * flag. Text with a separator is split as typed; other text is looked up in the charts, the artist
 * cache and the genre song files, and online only when the boolean argument allows it. What
 * nothing recognises passes through, as a title if it looks like a song and otherwise as an
 * artist. Charts are separate for each test, but the artist cache is one file on disk that
 * outlives a test, so tests that depend on its content delete it first.
 */
#include "style/reference-resolution.h"

#include "genres/genre-folders.h"
#include "online/chart-store.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

namespace
{
// The dash arrives as raw UTF-8 bytes and must be decoded through CharPointer_UTF8, because a JUCE
// string built from a plain char pointer expects ASCII.
juce::String withDash(const char* dashUtf8)
{
    return "Midnight Drive " + juce::String(juce::CharPointer_UTF8(dashUtf8)) + " Some Artist";
}

// The source is the same for each hit, so hits made here differ only in what the caller passes and
// in their order.
ChartHit chartHit(const char* title, const char* artist, const char* region, const char* genre = "Pop")
{
    ChartHit hit;
    hit.title = title;
    hit.artist = artist;
    hit.region = region;
    hit.genre = genre;
    hit.source = "Apple Music";
    return hit;
}

// Copies the present hits and appends the new ones before storing, so the refresh does not drop
// what the store already holds. The order of the added hits is kept in the list handed over, which
// matters where equal matches are settled by position.
void addChartHits(ChartStore& charts, const std::vector<ChartHit>& extra)
{
    auto hits = charts.copyHits();
    hits.insert(hits.end(), extra.begin(), extra.end());
    charts.storeRefresh(hits, ChartNumberOne {}, 1);
}

// Each test resolves against a chart store of its own, on a charts file of its own.
class ReferenceResolution : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this initialiser runs again and
    // starts from a fresh folder.
    ChartStore charts { sandbox::freshFolder("reference-charts").getChildFile("charts.json") };
};

// Removes answers left by earlier tests. Without this a name could be answered from the cache
// before the path under test is reached.
void forgetArtistCache()
{
    artistTopSongsFile().deleteFile();
}
} // namespace

TEST_F(ReferenceResolution, titleAndArtistTypedTogetherPassThroughUnverified)
{
    // The outer spaces are trimmed before the split, so they do not reach the query or either
    // half. Nothing is looked up for text that already has both halves, which is why it stays
    // unverified.
    const auto resolved = resolveReference("  Midnight Drive - Some Artist ", false, charts);
    EXPECT_EQ(resolved.query, "Midnight Drive - Some Artist");
    EXPECT_EQ(resolved.title, "Midnight Drive");
    EXPECT_EQ(resolved.artist, "Some Artist");
    EXPECT_EQ(resolved.display, "Midnight Drive - Some Artist");
    EXPECT_EQ(resolved.source, "passthrough");
    EXPECT_FALSE(resolved.verified);
    EXPECT_TRUE(resolved.hasDisplay);
}

TEST_F(ReferenceResolution, separatorsSplitAsTyped)
{
    // The rows mark the limits of splitting. The first separator wins, so X1 - Y1 - Z1 keeps the
    // second dash in the artist. The word by counts in all lower or all upper case, but not as By.
    // A one-letter left side is refused, and a comma splits after the two words Midnight Drive but
    // not after the single words Midnight or ab.
    const struct
    {
        juce::String text;
        const char* title; // empty: no split
        const char* artist;
    } cases[] = {
        { withDash("\xe2\x80\x93"), "Midnight Drive", "Some Artist" },
        { withDash("\xe2\x80\x94"), "Midnight Drive", "Some Artist" },
        { "Midnight Drive by Some Artist", "Midnight Drive", "Some Artist" },
        { "Midnight Drive BY Some Artist", "Midnight Drive", "Some Artist" },
        { "Midnight Drive, Some Artist", "Midnight Drive", "Some Artist" },
        { "X1 - Y1 - Z1", "X1", "Y1 - Z1" },
        { "Midnight Drive By Some Artist", "", "" },
        { "A - Some Artist", "", "" },
        { "Midnight, Some Artist", "", "" },
        { "ab, cd", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::String left, right;
        bool split = false;
        // Tries the separators in turn, and the short circuit stops calling once one has split the
        // text. The comma is not among them.
        for (const char* separator : { " - ", " \xe2\x80\x93 ", " \xe2\x80\x94 ", " by ", " BY " })
            split = split || splitReferenceAt(c.text, juce::String(juce::CharPointer_UTF8(separator)), left, right);
        const auto resolved = resolveReference(c.text, false, charts);
        if (juce::String(c.title).isNotEmpty())
        {
            EXPECT_EQ(resolved.title, c.title);
            EXPECT_EQ(resolved.artist, c.artist);
            EXPECT_EQ(resolved.source, "passthrough");
            EXPECT_FALSE(resolved.verified);
        }
        else
        {
            EXPECT_NE(resolved.artist + "|" + resolved.title, juce::String("Some Artist|Midnight Drive"));
            EXPECT_FALSE(split);
        }
    }
}

// A text of one character after trimming is too short to look up, so it is shown as typed with no
// title. Empty text has nothing to show at all.
TEST_F(ReferenceResolution, aOneCharacterTextPassesThrough)
{
    const auto resolved = resolveReference(" x ", false, charts);
    EXPECT_EQ(resolved.source, "passthrough");
    EXPECT_EQ(resolved.display, "x");
    EXPECT_TRUE(resolved.title.isEmpty());

    const auto empty = resolveReference("", false, charts);
    EXPECT_FALSE(empty.hasDisplay);
}

TEST_F(ReferenceResolution, songLikeTitlesNeedTwoWordsAndSixCharacters)
{
    EXPECT_TRUE(isSongLikeTitle("midnight drive"));
    // The space counts: ab cde has exactly six characters and passes, while ab cd has five. A
    // single word fails however long it is.
    EXPECT_TRUE(isSongLikeTitle("ab cde"));
    EXPECT_FALSE(isSongLikeTitle("ab cd"));
    EXPECT_FALSE(isSongLikeTitle("midnight"));
}

TEST_F(ReferenceResolution, aChartTitleGivesItsHitAndTheEarlierOfEqualHitsWins)
{
    addChartHits(charts, { chartHit("Glass Harbour", "First Singer", "UK"), chartHit("Glass Harbour!", "Second Singer", "DE"),
                   chartHit("Glass Harbour Lights Forever", "Third Singer", "global") });

    // Case and repeated spaces are ignored in the typed text, and the exclamation mark in the
    // chart title. The first two hits therefore match equally well and the earlier one wins, while
    // the title that merely starts with the same words loses. The source reads us_charts although
    // the winning hit's region is UK.
    const auto resolved = resolveReference("glass   HARBOUR", false, charts);
    EXPECT_EQ(resolved.source, "us_charts");
    EXPECT_FALSE(resolved.verified);
    EXPECT_EQ(resolved.title, "Glass Harbour");
    EXPECT_EQ(resolved.artist, "First Singer");
    EXPECT_EQ(resolved.display, "Glass Harbour - First Singer");
}

// The name has two words and would pass as a song title, but being a chart artist it is answered
// as an artist. Both hits carry the name; the one chosen is credited to the artist alone. The
// first answer writes the cache entry that the second call then reads.
TEST_F(ReferenceResolution, anArtistFoundInTheChartsIsCachedAndThenAnsweredFromTheCache)
{
    forgetArtistCache();
    addChartHits(charts, { chartHit("Paper Lanterns", "Quillon Vance featuring Other", "UK"),
                   chartHit("Copper Sky", "Quillon Vance", "global") });

    const auto first = resolveReference("Quillon Vance", false, charts);
    EXPECT_EQ(first.title, "Copper Sky");
    EXPECT_EQ(first.artist, "Quillon Vance");
    // The answer is labelled deezer and verified although it came from the charts with online
    // lookup off.
    EXPECT_EQ(first.source, "deezer");
    EXPECT_TRUE(first.verified);
    EXPECT_EQ(first.display, "Copper Sky - Quillon Vance");

    const auto cache = artistTopSongsFile().loadFileAsString();
    // Only the start of the file is compared, because the time stamp that follows changes with
    // each run. The key is the lower-case name, which is how the differently typed query below
    // finds the same entry.
    EXPECT_TRUE(cache.startsWith("{\"quillon vance\": {\"title\": \"Copper Sky\", \"artist\": \"Quillon Vance\", "
                                 "\"source\": \"deezer\", \"updatedMs\": "));
    EXPECT_FALSE(cache.containsChar('\n'));

    const auto second = resolveReference("  QUILLON   vance ", false, charts);
    EXPECT_EQ(second.source, "cache");
    EXPECT_EQ(second.title, "Copper Sky");
    EXPECT_TRUE(second.verified);
}

TEST_F(ReferenceResolution, aCacheHitReportsCacheWhateverItStored)
{
    forgetArtistCache();
    // The same key is stored twice with another key between. The later store must replace the
    // entry in place, giving two entries with zorvath still first and its source now fingerprint.
    storeArtistTopSong("zorvath", "Iron Meadow", "", "billboard");
    storeArtistTopSong("other key", "Other Song", "Other", "deezer");
    storeArtistTopSong("zorvath", "Iron Meadow", "", "fingerprint");

    const auto resolved = resolveReference("Zorvath", false, charts);
    // The stored source stays in the file; the caller is told only that the answer came from the
    // cache.
    EXPECT_EQ(resolved.source, "cache");
    EXPECT_TRUE(resolved.verified);
    EXPECT_EQ(resolved.title, "Iron Meadow");
    EXPECT_EQ(resolved.artist, "Zorvath"); // no stored artist: the query stands in

    const auto parsed = juce::JSON::parse(artistTopSongsFile());
    ASSERT_NE(parsed.getDynamicObject(), nullptr);
    EXPECT_EQ(parsed.getDynamicObject()->getProperties().size(), 2);
    // A JUCE object keeps its properties in insertion order, so index 0 shows that the update did
    // not move the entry to the end.
    EXPECT_EQ(parsed.getDynamicObject()->getProperties().getName(0).toString(), "zorvath");
    EXPECT_EQ(parsed["zorvath"]["source"].toString(), "fingerprint");
}

TEST_F(ReferenceResolution, aBrokenCacheIsReplacedWholeAndLeavesNoTemporaryFile)
{
    forgetArtistCache();
    const auto file = artistTopSongsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // The bracket is never closed, so this is not valid JSON. Reading it must count as a miss, and
    // the next store must write a complete new file instead of adding to the broken text.
    ASSERT_TRUE(file.replaceWithText("[1, 2, 3"));
    EXPECT_NE(resolveReference("Brakmor", false, charts).source, "cache");

    storeArtistTopSong("brakmor", "Stone Choir", "Brakmor", "cache");
    EXPECT_EQ(resolveReference("Brakmor", false, charts).title, "Stone Choir");
    // Looks beside the cache file for leftovers of the write, which would pile up in the user's
    // folder.
    const auto siblings = file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*temp*");
    EXPECT_TRUE(siblings.isEmpty());
}

TEST_F(ReferenceResolution, aGenreTopSongFileAnswersAnArtist)
{
    forgetArtistCache();
    const auto topSongs = genreFolder("house").getChildFile(kTopSongsFileName);
    ASSERT_TRUE(topSongs.getParentDirectory().createDirectory());
    // The first song matches the artist exactly but has no title, so it is passed over. The second
    // is accepted because its artist contains the typed name.
    ASSERT_TRUE(topSongs.replaceWithText(R"({"songs": [{"title": "", "artist": "Velmora Quint"},
        {"title": "Night Bloom", "artist": "Velmora Quint & Friends"}]})"));

    // Asks for an artist directly. Through resolveReference a two-word name like this would be
    // kept as a song title, as the next test shows.
    const auto resolved = resolveArtistReference("velmora quint", false, charts);
    EXPECT_EQ(resolved.source, "cache");
    EXPECT_TRUE(resolved.verified);
    EXPECT_EQ(resolved.title, "Night Bloom");
    EXPECT_EQ(resolved.artist, "Velmora Quint & Friends");
    // The answer is copied into the artist cache under the typed name, not under the longer artist
    // name found in the genre file.
    EXPECT_TRUE(artistTopSongsFile().loadFileAsString().contains("\"velmora quint\": {\"title\": \"Night Bloom\""));
}

TEST_F(ReferenceResolution, aSongLikeTextWithoutATempoIsLookedUpButKeptAsATitle)
{
    forgetArtistCache();
    const auto topSongs = genreFolder("rnb").getChildFile(kTopSongsFileName);
    ASSERT_TRUE(topSongs.getParentDirectory().createDirectory());
    ASSERT_TRUE(topSongs.replaceWithText(R"({"songs": [{"title": "Soft Rain", "artist": "Talora Wynn"}]})"));

    const auto resolved = resolveReference("Talora Wynn", false, charts);
    EXPECT_EQ(resolved.source, "passthrough");
    EXPECT_EQ(resolved.title, "Talora Wynn");
    EXPECT_FALSE(resolved.verified);
    // The lookup still filled the cache, so the artist alone is answered from it next time.
    EXPECT_EQ(resolveArtistReference("talora wynn", false, charts).source, "cache");
}

TEST_F(ReferenceResolution, aSongLikeTitleWithAKnownTempoIsAFingerprint)
{
    // The tempo is read from the text itself: 140 stands as a separate number within the accepted
    // range. Together with the song-like wording that is enough for a fingerprint, without any
    // network call.
    const auto resolved = resolveReference("night ride 140", false, charts);
    EXPECT_EQ(resolved.source, "fingerprint");
    EXPECT_EQ(resolved.title, "night ride 140");
    EXPECT_EQ(resolved.display, "night ride 140");
    EXPECT_FALSE(resolved.verified);
}

// Three words look like a song, so text that nothing recognises goes into the title and the artist
// stays empty.
TEST_F(ReferenceResolution, anUnknownSongTitlePassesThroughAsATitle)
{
    const auto resolved = resolveReference("Lanterns Over Tide", true, charts);
    EXPECT_EQ(resolved.source, "passthrough");
    EXPECT_EQ(resolved.title, "Lanterns Over Tide");
    EXPECT_TRUE(resolved.artist.isEmpty());
    EXPECT_FALSE(resolved.verified);
}

// A single word does not look like a song, so the same fallback fills the artist instead.
TEST_F(ReferenceResolution, anUnknownArtistPassesThroughAsAnArtist)
{
    const auto resolved = resolveReference("Xyzzq", true, charts);
    EXPECT_EQ(resolved.source, "passthrough");
    EXPECT_EQ(resolved.artist, "Xyzzq");
    EXPECT_EQ(resolved.display, "Xyzzq");
    EXPECT_FALSE(resolved.verified);
}

TEST_F(ReferenceResolution, chartArtistsMatchWholeWordsOrLongerFragments)
{
    addChartHits(charts, { chartHit("Some Tune", "Dax Orrin and the Band", "US") });
    EXPECT_TRUE(isChartArtist("dax orrin", charts));
    EXPECT_TRUE(isKnownArtist("the band", charts));
    // Four letters may match inside a word, so orri is found in Orrin. The three letters of orr
    // are too few for that and match no whole word.
    EXPECT_TRUE(isChartArtist("orri", charts));
    EXPECT_FALSE(isChartArtist("orr", charts));
    EXPECT_FALSE(isChartArtist("d", charts));
}

// Both halves give title and artist joined by a dash, a title alone stands by itself, and an
// artist alone shows the query instead. With no text at all there is no display. The first row
// also shows that title and artist are trimmed.
TEST_F(ReferenceResolution, displayFollowsTheFieldsThatAreThere)
{
    EXPECT_EQ(makeResolvedReference(" q ", " T ", " A ", "x", true).display, "T - A");
    EXPECT_EQ(makeResolvedReference("q", "T", "", "x", true).display, "T");
    EXPECT_EQ(makeResolvedReference("q", "", "A", "x", true).display, "q");
    EXPECT_FALSE(makeResolvedReference("", "", "", "x", false).hasDisplay);
}

TEST_F(ReferenceResolution, anArtistIsLookedUpInTheChartMirrorWhenOnline)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("GET", "/billboard-hot-100/main/recent.json",
                 loopback::ok(R"({"data": [{"song": "Glass Roads", "artist": "Qyxnova", "this_week": 4}]})"));

    // The offline call comes first, while nothing is known about the name, and the count of zero
    // proves that it did not touch the server.
    EXPECT_EQ(resolveReference("Qyxnova", false, charts).source, "passthrough");
    EXPECT_EQ(server.requestCount(), 0u);
    const auto resolved = resolveReference("Qyxnova", true, charts);
    EXPECT_EQ(resolved.source, "billboard");
    EXPECT_EQ(resolved.display, "Glass Roads - Qyxnova");
    EXPECT_TRUE(resolved.verified);
}

TEST_F(ReferenceResolution, anArtistIsLookedUpInTheStreamingServiceAfterTheMirrors)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // Two requests are chained here: the search returns id 5, and that id forms the path of the
    // top songs request.
    server.route("GET", "/search/artist", loopback::ok(R"({"data": [{"id": 5, "name": "Zorvexa", "nb_fan": 2}]})"));
    server.route("GET", "/artist/5/top",
                 loopback::ok(R"({"data": [{"title": "Low Tide", "artist": {"name": "Zorvexa"}}]})"));
    const auto resolved = resolveReference("Zorvexa", true, charts);
    EXPECT_EQ(resolved.source, "deezer");
    EXPECT_EQ(resolved.display, "Low Tide - Zorvexa");
    // The chart mirror has no route on this server, so it fails to answer. Its single request
    // shows that it was asked and that the lookup then went on.
    EXPECT_EQ(server.requestsTo("/billboard-hot-100/main/recent.json").size(), 1u);
}
