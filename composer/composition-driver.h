#pragma once

#include "song/ai-plan.h"
#include "song/arrangement.h"
#include "song/chart-climate.h"
#include "song/parsed-style.h"
#include "song/user-taste.h"

#include <juce_core/juce_core.h>

class StudioContext;

// The composer's one entry point: a genre, an emotion, a reference and a seed, with the chart
// climate, an AI plan and the user's taste that the caller prepared, become a complete song.
// It also writes the genre route line and, while the studio's new-engine switch is on, the
// composition trace line and the take fields of the studio's take request.

/** The finished style of one request: parsed, blended with the plan and the learned hints, its
    seed mixed, its sounds chosen and its genre routed (and traced). Writes the same log lines
    and take fields as composeArrangement. */
ParsedStyle composeStyle(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                         int seed, const ChartClimate& climate, const AiPlan& plan, const UserTaste& taste,
                         StudioContext& studio);

/** The song of one request: the arrangement of its finished style. Never fails: any texts give a complete song, and equal inputs
    give equal notes. Runs on the caller's thread; only one composition at a time. */
Arrangement composeArrangement(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                               int seed, const ChartClimate& climate, const AiPlan& plan, const UserTaste& taste,
                               StudioContext& studio);
