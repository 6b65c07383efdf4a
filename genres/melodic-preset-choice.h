#pragma once

#include "genres/instrument-families.h"

#include <juce_core/juce_core.h>

// The melodic preset catalogue and the scoring that picks one of its presets for a planned
// layer. No state and no generator draws: the same arguments always give the same id.

struct MelodicPresetEntry
{
    const char* id;
    const char* category;
    /** Genre words joined by "|". */
    const char* genres;
    /** Role words joined by "|". */
    const char* roles;
    float brightness;
    float density;
};

/** The best catalogue id for the layer, or empty when no row serves the genre. Only the first
    usedCount entries of usedIds count. */
juce::String pickMelodicPreset(const juce::String& genre, LayerRole role, const juce::String& family, int seed,
                               const juce::StringArray& usedIds, int usedCount, float density);
