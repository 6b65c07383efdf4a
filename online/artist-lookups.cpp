/*
 * Finds a song for an artist name, either in a chart document passed in as JSON or through two web
 * requests, an artist search and then that artist's top tracks. Both ways rest on
 * artistCreditScore, which grades how well a credit line names the artist, and both return an
 * empty match when nothing fits. The chart search accepts any positive score, while the web search
 * demands more than a guest credit.
 */
#include "online/artist-lookups.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "genres/genre-vocabulary.h"
#include "online/chart-refresh.h"
#include "online/web-fetch.h"

#include <array>
#include <cmath>

namespace
{
// Only the order of the scores matters, with one exception: kOtherCredit is also the lowest score
// fetchArtistTopSongs accepts, so guest credits must stay below it.
constexpr int kExactCredit = 1000;
constexpr int kLeadingCredit = 800;
constexpr int kOtherCredit = 600;
constexpr int kGuestCredit = 500;
constexpr int kUnrankedRow = 999;
constexpr int kMinimumLooseQueryLength = 4;
constexpr int kShortestArtistQuery = 2;
constexpr juce::int64 kExactNameBonus = 1000000000;

constexpr std::array<const char*, 5> kJoiners { " featuring ", " feat ", " ft ", " with ", " x " };
constexpr std::array<const char*, 3> kGuestJoiners { " featuring ", " feat ", " with " };

template <size_t N>
bool followsAnyJoiner(const juce::String& credit, const juce::String& query,
                      const std::array<const char*, N>& joiners)
{
    for (const char* joiner : joiners)
        if (credit.contains(juce::String(joiner) + query))
            return true;
    return false;
}

// The "data" array of a streaming-service answer when it is a non-empty array, else void.
juce::var dataRows(const juce::String& body)
{
    if (body.trim().isEmpty())
        return {};
    // Whoever takes an array pointer from the returned var must keep that var alive, since it
    // holds the rows.
    const auto rows = guardedjson::parse(body)["data"];
    return rows.isArray() && rows.size() > 0 ? rows : juce::var();
}

// A fan count, kept far from overflow when the bonus for an exact name is added.
juce::int64 fanCount(const juce::var& value)
{
    constexpr juce::int64 largestCount = 1000000000000LL;
    if (value.isInt() || value.isInt64())
        return juce::jlimit<juce::int64>(0, largestCount, static_cast<juce::int64>(value));
    // Clamped while still a double, because casting an out-of-range or NaN value to an integer is
    // undefined.
    if (value.isDouble() && std::isfinite(static_cast<double>(value)))
        return static_cast<juce::int64>(juce::jlimit(0.0, static_cast<double>(largestCount), static_cast<double>(value)));
    return 0;
}

// "this_week" takes precedence over "rank". A value that does not read as a number gives 0, which
// the caller turns into kUnrankedRow.
int rankOf(const juce::var& row)
{
    const auto* object = row.getDynamicObject();
    juce::var value;
    if (object != nullptr && object->hasProperty("this_week"))
        value = row["this_week"];
    else if (object != nullptr && object->hasProperty("rank"))
        value = row["rank"];
    else
        return kUnrankedRow;
    return jsonvalues::toInt(value, 0);
}
} // namespace

// Compares the text as given, so callers normalise both sides first. For the query "future",
// "future" scores 1000, "future feat drake" 800, "drake x future" 600 and "drake feat future" 500.
int artistCreditScore(const juce::String& query, const juce::String& credit)
{
    if (query.isEmpty() || credit.isEmpty())
        return 0;
    if (credit == query)
        return kExactCredit;
    if (credit.startsWith(query + " "))
        return kLeadingCredit;

    // Short names must stand as a word or follow a joiner, since they turn up inside others: "sia"
    // is not found in "asian". From four letters on, any occurrence counts.
    const bool names = credit.endsWith(" " + query) || credit.contains(" " + query + " ")
                       || followsAnyJoiner(credit, query, kJoiners)
                       || (query.length() >= kMinimumLooseQueryLength && credit.contains(query));
    if (!names)
        return 0;
    return followsAnyJoiner(credit, query, kGuestJoiners) ? kGuestCredit : kOtherCredit;
}

ArtistSongMatch findArtistInChartMirror(const juce::String& json, const juce::String& query)
{
    ArtistSongMatch result;
    const auto parsed = guardedjson::parse(json);
    const auto* rows = parsed.isObject() ? parsed["data"].getArray() : nullptr;
    if (rows == nullptr || rows->isEmpty())
        return result;

    int bestScore = 0;
    int bestRank = 9999;
    for (const auto& row : *rows)
    {
        const auto* object = row.getDynamicObject();
        if (object == nullptr)
            continue;
        const juce::String title = chartMirrorRowTitle(row);
        const juce::String artist = row["artist"].toString();
        int rank = rankOf(row);
        // Only the row's artist is normalised here; the query must arrive normalised already.
        const int score = artistCreditScore(query, normaliseSongQuery(artist));
        if (score <= 0 || title.isEmpty())
            continue;
        if (rank < 1)
            rank = kUnrankedRow;
        // Score goes before rank: a leading credit at rank 12 beats a guest credit at rank 1. On a
        // full tie the earlier row stays.
        if (score > bestScore || (score == bestScore && rank < bestRank))
        {
            result = { true, title, artist, "billboard", rank };
            bestScore = score;
            bestRank = rank;
        }
    }
    return result;
}

juce::String fetchChartMirrorDocument(int index)
{
    if (index < 0 || index >= kChartMirrorCount)
        return {};
    return httpGetText(chartMirrorDocumentUrl(index));
}

ArtistSongMatch fetchArtistTopSongs(const juce::String& artist)
{
    const auto q = normaliseSongQuery(artist);
    if (q.length() < kShortestArtistQuery)
        return {};

    const auto base = webSourceBaseUrl(WebSource::deezerApi);
    // The service gets the name as typed, merely trimmed; the normalised form serves only to judge
    // the answers.
    const auto candidateRows = dataRows(httpGetText(base + "/search/artist?q=" + escapeUrlText(artist.trim()) + "&limit=8"));
    const auto* candidates = candidateRows.getArray();
    if (candidates == nullptr)
        return {};

    juce::int64 bestKey = -1;
    juce::int64 bestId = 0;
    juce::String bestName;
    for (const auto& candidate : *candidates)
    {
        const auto name = candidate["name"].toString();
        const int score = artistCreditScore(q, normaliseSongQuery(name));
        // Turns away guest credits (500) along with names that do not match at all.
        if (score < kOtherCredit)
            continue;
        const auto id = positiveServerId(candidate["id"]);
        if (id <= 0)
            continue;
        const auto fans = fanCount(candidate["nb_fan"]);
        // An exact name beats any partial match; among equals more fans win.
        const auto key = score == kExactCredit ? fans + kExactNameBonus : fans;
        // Starting from -1 lets a candidate with no fans win when it is the only one. Equal keys
        // keep the earlier candidate.
        if (key > bestKey)
        {
            bestKey = key;
            bestName = name;
            bestId = id;
        }
    }
    if (bestId < 1)
        return {};

    const auto trackRows = dataRows(httpGetText(base + "/artist/" + juce::String(bestId) + "/top?limit=10"));
    const auto* tracks = trackRows.getArray();
    if (tracks == nullptr)
        return {};
    // Takes the first titled track that credits the artist as more than a guest, in the order the
    // service lists them.
    for (const auto& track : *tracks)
    {
        const auto title = track["title"].toString();
        const auto trackArtist = track["artist"]["name"].toString();
        if (title.isNotEmpty() && artistCreditScore(q, normaliseSongQuery(trackArtist)) >= kOtherCredit)
            return { true, title, trackArtist, "deezer", 0 };
    }
    // No track passed, so the first one is used under the name found in the search. Index 0 exists
    // because dataRows never returns an empty array.
    const auto firstTitle = tracks->getReference(0)["title"].toString();
    if (firstTitle.isEmpty())
        return {};
    return { true, firstTitle, bestName, "deezer", 0 };
}
