// Pages and JSON answers of the web sources: the tempo sites and APIs, the chart feeds and the
// chart mirrors, read as the tempo lookup, chart study and the artist look-ups read them.
#include "common/text-decoding.h"
#include "online/artist-lookups.h"
#include "online/chart-refresh.h"
#include "online/page-matching.h"
#include "online/song-tempo-sources.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reply bodies reach the readers decoded the way the fetch decodes them.
    const auto text = textdecoding::decode(data, size);
    const juce::String key = "song title";
    juce::ignoreUnused(songBpmFromSongBpmPage(text), songBpmFromBpmDatabasePage(text, key),
                       songBpmFromTunebatJson(text, key), isChallengePage(200, text), htmlTextAt(text, 0),
                       titleMatchScore(key, text), parseMirrorNumberOne(text), findArtistInChartMirror(text, key),
                       classifyChartGenre(text));
    std::vector<ChartHit> hits;
    parseMirrorHits(text, hits);
    parseMostPlayedFeed(text, "US", hits);
    parseStreamingChart(text, hits);
    return 0;
}
