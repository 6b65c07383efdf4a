#pragma once

#include "neural/reference-features.h"

#include <juce_core/juce_core.h>

#include <functional>

// One round of reference learning over every genre, as the processor's background job runs
// it about once a minute: for each genre in table order, new reference audio is copied into
// the genre's learning folder and the learning pass runs there.
namespace referencelearning
{
/** Milliseconds since 1970 at the moment of asking. */
using Clock = std::function<juce::int64()>;

/** Runs the round; the clock is read for each genre after its new audio arrived, so a copy
    is never younger than its learning time. shouldStop is asked before each genre and
    passed to the copying and the pass. */
void learnFromReferenceFolders(const ShouldStop& shouldStop, const Clock& now);
} // namespace referencelearning
