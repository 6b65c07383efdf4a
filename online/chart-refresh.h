#pragma once

#include "online/chart-store.h"

#include <functional>

// Chart study: fetches the public chart feeds into the chart store, rewrites charts.json and
// writes every genre's topsongs.json. At most one attempt every 15 minutes, and no fetch while
// the stored data is younger than 18 hours.

inline constexpr juce::int64 kChartAttemptSpacingMs = 900000;
inline constexpr double kChartFreshHours = 18.0;

/** The chart family of a feed's genre text (or a title and artist), or empty. */
juce::String classifyChartGenre(const juce::String& text);

/** A chart-mirror row's title: its "song", or its "name" when it has no "song" key. */
juce::String chartMirrorRowTitle(const juce::var& row);

/** The number one of a chart-mirror document: the entry at position 1, else the first entry. */
ChartNumberOne parseMirrorNumberOne(const juce::String& json);

/** Appends a chart-mirror document's rows (region "US", no family). */
void parseMirrorHits(const juce::String& json, std::vector<ChartHit>& hits);

/** Appends a most-played feed's rows with the given region, ranked by their place in the feed. */
void parseMostPlayedFeed(const juce::String& json, const juce::String& region, std::vector<ChartHit>& hits);

/** Appends the streaming service's chart rows (region "global", no family). */
void parseStreamingChart(const juce::String& json, std::vector<ChartHit>& hits);

/** Wall-clock milliseconds; tests pass their own clock. */
using ChartClock = std::function<juce::int64()>;

/** One refresh of the store from the feeds; blocking, never on the message thread. */
void refreshCharts(ChartStore& store, const ChartClock& clock = [] { return juce::Time::currentTimeMillis(); });
