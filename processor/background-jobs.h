#pragma once

#include "processor/lookup-state.h"

#include <juce_core/juce_core.h>

#include <functional>

class ChartStore;

// The rules of the processor's background work that need neither the processor nor a pool:
// what one reference-learning run does, and when an ad sync is due.

/** Learns one genre's folder of reference audio; returns its status line. */
using ReferenceLearner = std::function<juce::String(const juce::File& familyFolder, const juce::String& family,
                                                    juce::int64 nowMs)>;

/** Where a learning run reads and writes. */
struct ReferenceLearningFolders
{
    juce::File downloadedReferences; // one folder per genre id, the user's own files
    juce::File learning;             // one folder per genre id, the studio's copies and results
};

/**
    One reference-learning run: the chart refresh (when charts are given), then for every genre
    of the genre table, in table order and while the state is alive, the import of the user's
    newest reference WAVs and the learning pass. Clears `learningBusy` at its end.
*/
void runReferenceLearningJob(LookupState& state, const ReferenceLearningFolders& folders, ChartStore* charts,
                             const ReferenceLearner& learn);

inline constexpr juce::int64 kAdSyncIntervalMs = 60 * 60 * 1000;

/** Whether an ad sync may start now: always when forced, else when none started within the
    last hour (0 = never). */
bool adSyncIsDue(juce::int64 nowMs, juce::int64 lastSyncStartMs, bool force);
