#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What chart study learned from the public chart feeds: titles, artists, regions and chart
// positions only. One store per process, filled from charts.json on first use.

/** One chart row; copied by value. A hit never has an empty title. */
struct ChartHit
{
    juce::String title;
    juce::String artist;
    juce::String region;    // "US", "UK", "BR", "NG", "JP", "DE", "MX", "ZA" or "global"
    juce::String family;    // a chart family id, or empty
    juce::String genre;     // the feed's own genre text; "billboard-hot-100" for chart-mirror rows
    juce::String source;
    juce::String chartDate; // the feed's date text, unparsed
    int rank = 0;           // 1 = top; 0 when the feed gives none
};

inline constexpr const char* kBillboardHot100Genre = "billboard-hot-100";
inline constexpr const char* kDefaultNumberOneFamily = "pop";
inline constexpr const char* kDefaultNumberOneSource = "Billboard Hot 100";
inline constexpr const char* kUsHitNumberOneSource = "Apple Music US";
inline constexpr const char* kChartsJsonFileName = "charts.json";

/** The current US number one. `ok` holds only when `title` is not empty. */
struct ChartNumberOne
{
    bool ok = false;
    juce::String title;
    juce::String artist;
    juce::String family { kDefaultNumberOneFamily };
    juce::String source { kDefaultNumberOneSource };
    juce::String chartDate;
};

/** The user application data folder's VELTOR Tromz/charts.json; not created. */
juce::File chartsJsonFile();

class ChartStore
{
public:
    /** A store that loads and writes the given file; a studio's own store uses chartsJsonFile(). */
    explicit ChartStore(juce::File file);

    /** Guards every member; recursive, so a reader may hold it across several calls. */
    juce::CriticalSection& dataLock() { return dataMutex; }
    /** Held for the whole of one refresh; taken before the data lock when both are held. */
    juce::CriticalSection& refreshLock() { return refreshMutex; }

    /** Fills the store from the file once per run; later calls do nothing, so a file that is
        missing or broken is not tried again. The caller holds the data lock. */
    void readChartsJson();

    /** The hits in store order, loading first. The caller holds the data lock for as long as it
        uses the reference. */
    const std::vector<ChartHit>& hitsWhileLocked();

    /** A copy of the hits in store order. */
    std::vector<ChartHit> copyHits();

    /** The stored number one when it is ok; else the first "US" hit; else a record that is not ok. */
    ChartNumberOne usNumberOne();

    /** Wall-clock milliseconds of the last successful refresh; 0 before any. */
    juce::int64 fetchedMs();

    /** Wall-clock milliseconds of the last refresh attempt; 0 before any. */
    juce::int64 lastAttemptMs() const { return lastAttempt.load(); }
    void setLastAttemptMs(juce::int64 milliseconds) { lastAttempt.store(milliseconds); }

    /** What a successful refresh keeps: the hits when there are any, the number one when it is
        ok, and the fetch time; then charts.json is rewritten whole. False when the file could
        not be written (the store keeps the new data). */
    bool storeRefresh(const std::vector<ChartHit>& newHits, const ChartNumberOne& newNumberOne,
                      juce::int64 newFetchedMs);

private:
    juce::File file;
    juce::CriticalSection refreshMutex;
    juce::CriticalSection dataMutex;
    std::atomic<juce::int64> lastAttempt { 0 };
    std::vector<ChartHit> hits;
    ChartNumberOne numberOne;
    juce::int64 fetched = 0;
    bool loaded = false;
};

/** The JSON text of charts.json on one line: "fetchedMs", "hits", "billboardUsNumberOne". */
juce::String chartsJsonText(const std::vector<ChartHit>& hits, const ChartNumberOne& numberOne,
                            juce::int64 fetchedMs);
