#pragma once

#include "song/arrangement.h"
#include "sounds/melodic-family-choice.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

struct CompositionRecords;
struct ParsedStyle;

// What the melodic part assignment needs of the genre subsystem: the genre profile's family
// candidates, its melodic layer plan and its melodic preset choice. The part assignment reaches
// them only through this record, so tests can plan layers of their own and the song's planning
// lives in one place (genreLayerPlanning).

/** One planned melodic layer. */
struct MelodicLayerSlot
{
    /** 0 Lead, 1 Bed, 2 CounterMelody, 3 ChordBed, 4 Texture, 5 Bass, 6 Accent. */
    int roleNumber = 0;
    /** The instrument category word ("piano", "pad" ...): the part's role word after the lead. */
    juce::String category;
    /** The layer's sound class ("ep", "bell" ...), which the preset pickers prefer. */
    juce::String soundClass;
    /** May be empty: the part assignment then picks one. */
    juce::String presetId;
    float density = kDefaultPartDensity;
    int32_t registerShift = 0;
    /** The instrument family name the part carries. */
    juce::String family;
};

struct MelodicLayerPlanning
{
    /** The family choice's candidates for a genre profile id: the profile's id and its
        weighted family pool (empty for the genre's own table). */
    std::function<FamilyCandidates(const juce::String& profileId)> familyCandidates;

    /** The style's melodic layers in plan order, planned from the profile; may be empty. */
    std::function<std::vector<MelodicLayerSlot>(const juce::String& profileId, const ParsedStyle& style)> planLayers;

    /** A catalogue preset id for a layer, or empty when nothing suits; the ids in use are
        avoided where possible. */
    std::function<juce::String(const juce::String& profileId, int roleNumber, const juce::String& soundClass, int seed,
                               const juce::StringArray& usedIds, float density)>
        pickPreset;
};

/** The planning that composed songs use: the layer plans follow the studio's switches and
    record into its family history, so records must outlive the planning. */
MelodicLayerPlanning genreLayerPlanning(CompositionRecords& records);
