#pragma once

#include "song/ai-plan.h"
#include "song/chart-climate.h"
#include "song/user-taste.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The offline planner: keyword tables, the genre's climate, a seed and the user's taste turn
// the GENRE, EMOTION and SONG / ARTIST texts into an AiPlan. No network, no files, no shared
// state: the same inputs always give the same plan.

/** A valid plan with the taste already blended in. */
AiPlan planOffline(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                   const ChartClimate& climate, uint32_t seed, const UserTaste& taste);

/** Moves the plan's axes toward the learned taste and marks it; nothing happens before the taste
    has learned a song. It does not look at `tasteApplied`: callers holding a plan that may be
    blended already test that first. */
void applyUserTaste(AiPlan& plan, const UserTaste& taste);

/** The rate at which a taste of this many learned songs pulls a plan: 0.08 .. 0.18. */
float userTasteRate(int samples);
