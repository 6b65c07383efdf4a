/*
 * Turns a genre name into a climate backed by charts: it counts the stored rows whose family
 * equals the normalised genre id and reports the count in a line of text. It works on a copy of
 * the hits, so the store's lock is not held while counting.
 */
#include "online/chart-climate-builder.h"

#include "genres/genre-vocabulary.h"

#include <algorithm>

namespace
{
// Appended straight to the number, hence the leading space: 12 rows read "12 chart observations;
// metadata only".
constexpr const char* kChartObservationsSuffix = " chart observations; metadata only";
constexpr const char* kNoChartCoverageLine = "No verified chart coverage for this genre";
} // namespace

ChartClimate buildChartClimate(const juce::String& genre, ChartStore& store)
{
    ChartClimate climate;
    const auto key = normaliseGenreId(genre);
    const auto hits = store.copyHits();

    // An unknown genre counts nothing: rows without a family must not pass as its evidence.
    if (key.isNotEmpty())
        climate.topSongCount = static_cast<int>(std::count_if(hits.begin(), hits.end(),
                                                              [&key](const ChartHit& hit) { return hit.family == key; }));

    climate.family = key;
    climate.line = climate.topSongCount > 0 ? juce::String(climate.topSongCount) + kChartObservationsSuffix
                                            : juce::String(kNoChartCoverageLine);
    return climate;
}
