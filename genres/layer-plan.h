#pragma once

#include "genres/genre-profile.h"
#include "genres/instrument-families.h"

#include <juce_core/juce_core.h>

#include <vector>

struct CompositionRecords;
struct ListeningSwitches;
struct ParsedStyle;

// Which melodic layers a song gets: roles, instrument families, densities, registers and
// articulations, decided from the genre profile and the style with a generator of its own
// seeded from the style, so the same style always plans the same layers.

struct PlannedLayer
{
    LayerRole role = Lead;
    /** The layer's instrument word ("piano", "pad", "guitar", "counter" ...). */
    juce::String name;
    /** The family word as the candidate table or the profile's pool spells it. */
    juce::String family;
    /** Always empty in a new plan; the sound selection fills it. */
    juce::String presetId;
    float density = 0.0f;
    int registerShift = 0;
    FamilyArticulation articulation;
};

struct LayerPlan
{
    /** The profile's id. */
    juce::String genre;
    /** Sorted by role number, Lead first. */
    std::vector<PlannedLayer> layers;
    LayerDefaults defaults;
    juce::String motifKind;
    juce::StringArray roleNames;
    juce::StringArray layerFamilies;
    juce::StringArray articulationNames;
};

/** The profile's own layer defaults when they allow any layers, else the per-genre values. */
LayerDefaults melodicProfileDefaults(const GenreProfile& profile, const ListeningSwitches& switches);

/** The style's layer plan under the studio's switches; records the lead family into the
    studio's family-pick history. */
LayerPlan buildLayerPlan(const GenreProfile& profile, const ParsedStyle& style, CompositionRecords& records);

/** The role of a melodic part from its role word (exact) and its index among the parts. */
LayerRole classifyLayerName(const juce::String& roleWord, int layerIndex);
