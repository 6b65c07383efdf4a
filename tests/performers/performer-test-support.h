#pragma once

#include "genres/instrument-families.h"
#include "performers/genre-performer.h"
#include "song/arrangement.h"

#include <vector>

// Phrases, parts and event look-ups shared by the genre performer tests.

/** Two bars each of establish, develop, layer-shift and cadence, without cues. */
inline PhrasePlan sectionsOnlyPhrase()
{
    PhrasePlan phrase;
    for (int b = 0; b < kPhraseBars; ++b)
        phrase.barSection[static_cast<size_t>(b)] = b / 2;
    return phrase;
}

/** The sections above and one active cue of the role in every bar. */
inline PhrasePlan phraseWithActiveCue(LayerRole role, float density = 0.5f, float velocityScale = 1.0f)
{
    PhrasePlan phrase = sectionsOnlyPhrase();
    for (auto& cues : phrase.barCues)
    {
        LayerCue cue;
        cue.role = role;
        cue.density = density;
        cue.velocityScale = velocityScale;
        cues.push_back(cue);
    }
    return phrase;
}

inline PatternPart partOfRole(const char* role, const char* layerRole)
{
    PatternPart part;
    part.instId = "keys-soft-dusk";
    part.role = role;
    part.layerRole = layerRole;
    return part;
}

/** An articulation without humanising, so starts are exact. */
inline FamilyArticulation steadyArticulation()
{
    FamilyArticulation a;
    a.humanize = 0.0f;
    return a;
}

inline std::vector<const PerformanceEvent*> labelledEvents(const PerformanceResult& result, const char* label, int bar = -1)
{
    std::vector<const PerformanceEvent*> found;
    for (const auto& e : result.events)
        if (e.label == label && (bar < 0 || e.bar == bar))
            found.push_back(&e);
    return found;
}

inline std::vector<int> barsOf(const std::vector<const PerformanceEvent*>& events)
{
    std::vector<int> bars;
    for (const auto* e : events)
        bars.push_back(e->bar);
    return bars;
}
