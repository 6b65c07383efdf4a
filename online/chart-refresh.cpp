/*
 * Downloads chart documents, turns their rows into chart hits, and passes the result to the chart
 * store and to one song file per genre. refreshCharts drives it all: it checks spacing and
 * freshness, lets the parsers append to one shared list in feed order, fills missing families,
 * settles the number one, stores the result and then writes the genre files from what the store
 * holds. The parsers do no network or file access, and a document they cannot read adds no rows.
 * The order matters: families must be filled before the number one falls back to a hit, and the
 * store must be updated before the genre files are written.
 */
#include "online/chart-refresh.h"

#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "online/web-fetch.h"
#include "online/web-sources.h"

#include <array>
#include <initializer_list>

namespace
{
// One group of the table below: a single keyword found in the text is enough to give the family.
struct FamilyKeywords
{
    std::initializer_list<const char*> keywords;
    const char* family;
};

// Tried in order; the first group whose keyword the normalised text contains decides. "trap"
// comes before the hip-hop group, whose "rap" it contains, so trap can be a chart family.
const std::array<FamilyKeywords, 19> kFamilyGroups { {
    { { "amapiano", "log drum" }, "amapiano" },
    { { "afro", "afrobeats", "afropop" }, "afrobeats" },
    { { "reggaeton", "latin", "urbano", "dembow" }, "reggaeton" },
    { { "dancehall" }, "dancehall" },
    { { "drill" }, "drill" },
    { { "phonk" }, "phonk" },
    { { "jersey" }, "jersey" },
    { { "garage", "ukg" }, "ukg" },
    { { "house", "techno", "dance" }, "house" },
    { { "edm", "electronic" }, "edm" },
    { { "country", "folk", "americana", "bluegrass" }, "country" },
    { { "rnb", "r b", "soul" }, "rnb" },
    { { "gospel" }, "gospel" },
    { { "rock", "metal", "punk", "alternative" }, "rock" },
    { { "jazz" }, "jazz" },
    { { "kpop", "pop" }, "pop" },
    { { "trap", "808" }, "trap" },
    { { "hip hop", "hiphop", "rap" }, "hiphop" },
    { { "lofi" }, "lofi" },
} };

// One feed to request. The country code goes into the address, while the region is the label
// stored in each hit; they can differ, as "gb" and "UK" do.
struct MostPlayedFeed
{
    const char* countryCode;
    int size;
    const char* region;
};

// One request each, made in this order, asking for 145 rows in total (25 + 3 x 20 + 4 x 15). The
// region "US" must keep its spelling, because the fallback for the number one looks for it.
constexpr std::array<MostPlayedFeed, 8> kMostPlayedFeeds { {
    { "us", 25, "US" },
    { "gb", 20, "UK" },
    { "br", 20, "BR" },
    { "ng", 20, "NG" },
    { "jp", 15, "JP" },
    { "de", 15, "DE" },
    { "mx", 15, "MX" },
    { "za", 15, "ZA" },
} };

constexpr const char* kMirrorSource = "Billboard Hot 100 (community mirror)";
constexpr const char* kMostPlayedSource = "Apple Music";
constexpr const char* kStreamingSource = "Deezer";
constexpr const char* kStreamingRegion = "global";
constexpr const char* kUsRegion = "US";
constexpr int kTopSongsSchema = 2;

juce::String textOf(const juce::var& value)
{
    return value.isVoid() ? juce::String() : value.toString();
}

juce::String mostPlayedFeedUrl(const MostPlayedFeed& feed)
{
    return webSourceBaseUrl(WebSource::mostPlayedFeeds) + "/api/v2/" + feed.countryCode + "/music/most-played/"
           + juce::String(feed.size) + "/songs.json";
}

juce::String streamingChartUrl()
{
    return webSourceBaseUrl(WebSource::deezerApi) + "/chart/0/tracks?limit=30";
}

// Rows that came without a family take the family of an earlier-classified row of the same
// normalised title and artist.
void fillFamilies(std::vector<ChartHit>& hits)
{
    // The inner search covers the whole list, not just the rows before this one: chart-mirror rows
    // come first and have no family, while the feed rows that can supply one follow later. A row
    // filled here can itself serve as a source for a later row. Rows with no classified twin stay
    // without a family.
    for (auto& hit : hits)
    {
        if (hit.family.isNotEmpty())
            continue;
        const auto title = normaliseSongQuery(hit.title);
        const auto artist = normaliseSongQuery(hit.artist);
        for (const auto& other : hits)
        {
            if (other.family.isNotEmpty() && normaliseSongQuery(other.title) == title
                && normaliseSongQuery(other.artist) == artist)
            {
                hit.family = other.family;
                break;
            }
        }
    }
}

// Keeps the rows of one family in store order, the first of any duplicates winning. An empty
// result is a valid array, which the caller writes as "no verified matches".
juce::var topSongsArray(const std::vector<ChartHit>& hits, const juce::String& key)
{
    juce::Array<juce::var> songs;
    juce::StringArray seen;
    for (const auto& hit : hits)
    {
        if (hit.family != key)
            continue;
        // Source and region are part of the key, so a song charting in both "US" and "UK" is
        // listed twice, while a repeat within one feed and region is dropped, even if its letter
        // case differs.
        const auto dedupe = (hit.source + "|" + hit.title + "|" + hit.artist + "|" + hit.region).toLowerCase();
        if (seen.contains(dedupe))
            continue;
        seen.add(dedupe);
        // The var made from this pointer takes shared ownership of the object, so it is not
        // deleted by hand.
        auto* song = new juce::DynamicObject();
        song->setProperty("title", hit.title);
        song->setProperty("artist", hit.artist);
        song->setProperty("source", hit.source);
        song->setProperty("chartDate", hit.chartDate);
        song->setProperty("rank", hit.rank);
        song->setProperty("region", hit.region);
        songs.add(juce::var(song));
    }
    return songs;
}

// Writes one genre's song file, but only when its list of songs has changed. Reading, comparing
// and replacing happen under the genre folder lock, so other code that takes this lock cannot
// change the file in between.
void writeTopSongs(const std::vector<ChartHit>& hits, const juce::String& key, const ChartClock& clock)
{
    ensureGenreFolder(key);
    const juce::ScopedLock lock(genreFolderLock());
    const auto now = clock();
    const auto songs = topSongsArray(hits, key);
    const auto file = genreFolder(key).getChildFile(kTopSongsFileName);
    const auto existing = guardedjson::readFile(file);
    // Only the songs are compared. Comparing the whole text would never match, since "updatedMs"
    // is new on each run, so "updatedMs" tells when the list last changed and not when it was last
    // checked. The comparison depends on order: the same songs in a new order are written again.
    if (existing.isObject() && juce::JSON::toString(existing["songs"]) == juce::JSON::toString(songs))
        return;

    auto* root = new juce::DynamicObject();
    root->setProperty("schema", kTopSongsSchema);
    root->setProperty("family", key);
    root->setProperty("updatedMs", now);
    root->setProperty("songs", songs);
    root->setProperty("coverage", songs.size() > 0 ? "metadata only" : "no verified matches");
    atomicfile::replaceText(file, juce::JSON::toString(juce::var(root), true));
}

// Tells whether the stored data can be used without a fetch. The data lock is held across all the
// reads so that the hits, the number one and the fetch time belong to the same state; the lock is
// recursive, so the store's own locking inside these calls does not block.
bool storeIsFresh(ChartStore& store, juce::int64 now)
{
    const juce::ScopedLock lock(store.dataLock());
    store.readChartsJson();
    const bool hasData = !store.hitsWhileLocked().empty() || store.usNumberOne().ok;
    const auto fetched = store.fetchedMs();
    if (!hasData || fetched < 1)
        return false;
    // Milliseconds to hours: 61,200,000 ms x 0.001 / 3600 = 17 hours, which is fresh, while 19
    // hours is not.
    const double ageHours = static_cast<double>(now - fetched) * 0.001 / 3600.0;
    return ageHours < kChartFreshHours;
}
} // namespace

// A "song" key that is present but empty still wins over "name". The title is then empty and
// parseMirrorHits drops the row.
juce::String chartMirrorRowTitle(const juce::var& row)
{
    const auto* object = row.getDynamicObject();
    return object != nullptr && object->hasProperty("song") ? row["song"].toString() : row["name"].toString();
}

// Keywords match anywhere in the text, also inside longer words, so the order of the groups
// settles overlaps. "dancehall" contains "dance" of the house group, but its own group comes
// earlier and decides. A text naming both pop and trap gives "pop", the earlier of the two.
juce::String classifyChartGenre(const juce::String& text)
{
    const auto normalised = normaliseSongQuery(text);
    for (const auto& group : kFamilyGroups)
        for (const char* keyword : group.keywords)
            if (normalised.contains(keyword))
                return group.family;
    return {};
}

ChartNumberOne parseMirrorNumberOne(const juce::String& json)
{
    ChartNumberOne record;
    const auto root = guardedjson::parse(json);
    if (!jsonvalues::isObject(root))
        return record;
    // Read before the rows are checked, so a document without usable rows still hands its date to
    // the caller, which refreshCharts can use for its fallback.
    record.chartDate = textOf(root["date"]);
    const auto* rows = root["data"].getArray();
    if (rows == nullptr || rows->isEmpty())
        return record;

    // Points into the array owned by root, so it is valid only while root lives. The first row
    // stands in when no row claims position 1.
    const juce::var* chosen = &rows->getReference(0);
    for (const auto& row : *rows)
    {
        if (jsonvalues::toInt(row["this_week"], 0) == 1 || jsonvalues::toInt(row["rank"], 0) == 1)
        {
            chosen = &row;
            break;
        }
    }
    record.title = chartMirrorRowTitle(*chosen);
    record.artist = textOf((*chosen)["artist"]);
    record.source = kDefaultNumberOneSource;
    // The mirror's rows are not read for a genre, so title and artist are the only text to
    // classify; without a keyword in them the default family applies.
    record.family = classifyChartGenre(record.title + " " + record.artist);
    if (record.family.isEmpty())
        record.family = kDefaultNumberOneFamily;
    record.ok = record.title.isNotEmpty();
    return record;
}

void parseMirrorHits(const juce::String& json, std::vector<ChartHit>& hits)
{
    const auto root = guardedjson::parse(json);
    if (!jsonvalues::isObject(root))
        return;
    const auto* rows = root["data"].getArray();
    if (rows == nullptr)
        return;
    for (const auto& row : *rows)
    {
        ChartHit hit { chartMirrorRowTitle(row), textOf(row["artist"]), kUsRegion, {}, kBillboardHot100Genre, kMirrorSource,
                       textOf(root["date"]), jsonvalues::toInt(row["this_week"], 0) };
        if (hit.title.isNotEmpty())
            hits.push_back(std::move(hit));
    }
}

void parseMostPlayedFeed(const juce::String& json, const juce::String& region, std::vector<ChartHit>& hits)
{
    const auto feed = guardedjson::parse(json)["feed"];
    const auto* results = feed["results"].getArray();
    if (results == nullptr)
        return;
    // Counts every row, including those dropped for lack of a title, so ranks stay true to the
    // feed: if the second row has no title, the third still gets rank 3.
    int position = 0;
    for (const auto& result : *results)
    {
        ++position;
        // Genre names are joined with spaces so that neighbouring names do not run together:
        // "Latin" and "Music" give " Latin Music", stored trimmed as "Latin Music".
        juce::String genreText;
        if (const auto* genres = result["genres"].getArray())
            for (const auto& genre : *genres)
                genreText << " " << textOf(genre["name"]);
        ChartHit hit { textOf(result["name"]), textOf(result["artistName"]), region, classifyChartGenre(genreText),
                       genreText.trim(), kMostPlayedSource, textOf(feed["updated"]), position };
        if (hit.title.isNotEmpty())
            hits.push_back(std::move(hit));
    }
}

void parseStreamingChart(const juce::String& json, std::vector<ChartHit>& hits)
{
    // Held by value because the parsed root is a temporary; the copy shares ownership of the array
    // and keeps the rows below alive.
    const auto data = guardedjson::parse(json)["data"];
    const auto* rows = data.getArray();
    if (rows == nullptr)
        return;
    for (const auto& row : *rows)
    {
        ChartHit hit { textOf(row["title"]), textOf(row["artist"]["name"]), kStreamingRegion, {},
                       textOf(row["album"]["title"]), kStreamingSource, {}, 0 };
        if (hit.title.isNotEmpty())
            hits.push_back(std::move(hit));
    }
}

void refreshCharts(ChartStore& store, const ChartClock& clock)
{
    // A try-lock, so a second caller returns at once instead of waiting and then repeating the
    // same downloads.
    const juce::ScopedTryLock refreshing(store.refreshLock());
    if (!refreshing.isLocked())
        return;

    const auto now = clock();
    const auto lastAttempt = store.lastAttemptMs();
    if (lastAttempt >= 1 && now - lastAttempt < kChartAttemptSpacingMs)
        return;
    // Recorded before the freshness check and the downloads, so a failed attempt counts too and an
    // unreachable service is not asked again until the spacing has passed.
    store.setLastAttemptMs(now);
    if (storeIsFresh(store, now))
        return;

    ChartNumberOne numberOne;
    std::vector<ChartHit> hits;
    if (const auto text = httpGetText(chartMirrorDocumentUrl(0)); text.isNotEmpty())
    {
        numberOne = parseMirrorNumberOne(text);
        parseMirrorHits(text, hits);
    }
    // The second mirror document is asked for only when the first gave no number one. Its rows are
    // used only if the first gave none, which keeps two chart documents from mixing in one list.
    if (!numberOne.ok)
    {
        if (const auto text = httpGetText(chartMirrorDocumentUrl(1)); text.isNotEmpty())
        {
            numberOne = parseMirrorNumberOne(text);
            if (hits.empty())
                parseMirrorHits(text, hits);
        }
    }
    for (const auto& feed : kMostPlayedFeeds)
        if (const auto text = httpGetText(mostPlayedFeedUrl(feed)); text.isNotEmpty())
            parseMostPlayedFeed(text, feed.region, hits);
    if (const auto text = httpGetText(streamingChartUrl()); text.isNotEmpty())
        parseStreamingChart(text, hits);

    // Must come before the fallback below, which copies the family of a hit.
    fillFamilies(hits);
    if (!numberOne.ok)
    {
        for (const auto& hit : hits)
        {
            if (hit.region != kUsRegion)
                continue;
            // Keeps the date of a mirror document that had no usable number one; it stays empty if
            // there was none.
            const auto chartDate = numberOne.chartDate;
            numberOne = { true, hit.title, hit.artist, hit.family.isNotEmpty() ? hit.family : kDefaultNumberOneFamily,
                          kUsHitNumberOneSource, chartDate };
            break;
        }
    }
    // Nothing arrived, so the stored data and its fetch time stay as they are, and a later attempt
    // still sees the old age.
    if (hits.empty() && !numberOne.ok)
        return;

    // Reads the clock again, so the age counts from the end of the downloads and not from their
    // start.
    store.storeRefresh(hits, numberOne, clock());

    // Taken from the store and not from the local list: when only a number one arrived, the store
    // keeps its earlier hits and the genre files are built from those.
    const auto storedHits = store.copyHits();
    ensureGenreFolders();
    for (const auto& genre : GenreTable)
    {
        auto key = normaliseGenreId(genre.id);
        if (key.isEmpty())
            key = canonicaliseGenreAliasesShort(genre.id);
        if (key.isNotEmpty())
            writeTopSongs(storedHits, key, clock);
    }
}
