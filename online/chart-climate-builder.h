#pragma once

#include "online/chart-store.h"
#include "song/chart-climate.h"

#include <juce_core/juce_core.h>

// The climate that chart study gives a genre: how many chart rows back it and a summary line.
// Chart rows carry metadata only, so the musical values keep their defaults and the climate
// is never valid; the planner then leaves its own values alone.

/** The genre's climate from the studio's chart store (loads charts.json on first use). */
ChartClimate buildChartClimate(const juce::String& genre, ChartStore& store);
