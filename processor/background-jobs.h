#pragma once

#include "processor/lookup-state.h"

#include <juce_core/juce_core.h>

#include <functional>

class ChartStore;

// What one reference-learning run of the processor's background worker does, without the
// processor or a pool.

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
