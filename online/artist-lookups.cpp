#include "online/artist-lookups.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "genres/genre-vocabulary.h"

#include <array>

namespace
{
constexpr int kExactCredit = 1000;
constexpr int kLeadingCredit = 800;
constexpr int kOtherCredit = 600;
constexpr int kGuestCredit = 500;
constexpr int kUnrankedRow = 999;
constexpr int kMinimumLooseQueryLength = 4;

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

int artistCreditScore(const juce::String& query, const juce::String& credit)
{
    if (query.isEmpty() || credit.isEmpty())
        return 0;
    if (credit == query)
        return kExactCredit;
    if (credit.startsWith(query + " "))
        return kLeadingCredit;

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
        const juce::String title = object->hasProperty("song") ? row["song"].toString() : row["name"].toString();
        const juce::String artist = row["artist"].toString();
        int rank = rankOf(row);
        const int score = artistCreditScore(query, normaliseSongQuery(artist));
        if (score <= 0 || title.isEmpty())
            continue;
        if (rank < 1)
            rank = kUnrankedRow;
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
    juce::ignoreUnused(index);
    return {};
}

ArtistSongMatch fetchArtistTopSongs(const juce::String& artist)
{
    juce::ignoreUnused(artist);
    return {};
}
