/*
 * Connects the part assignment to the genre code by filling a MelodicLayerPlanning with three
 * functions. Two load the genre profile on each call, one for its weighted family pool and one for
 * its layer plan; the third passes a preset request straight on. Role numbers are the LayerRole
 * values cast to int and back, so that enum and the numbering in MelodicLayerSlot must stay in
 * step.
 */
#include "sounds/melodic-layer-planning.h"

#include "genres/composition-records.h"
#include "genres/genre-profile-files.h"
#include "genres/layer-plan.h"
#include "genres/melodic-preset-choice.h"

namespace
{
/** The genre profile's weighted family pool, keyed by the profile's own id. */
FamilyCandidates profileFamilyCandidates(const juce::String& profileId)
{
    const GenreProfile profile = loadGenreProfile(profileId);
    FamilyCandidates candidates { profile.id, {} };
    for (const auto& entry : profile.instrumentPool)
        candidates.candidates.push_back({ entry.category, entry.weight });
    return candidates;
}

/** The genre's layer plan for the style, as the part assignment's slots. */
std::vector<MelodicLayerSlot> plannedLayerSlots(const juce::String& profileId, const ParsedStyle& style,
                                                CompositionRecords& records)
{
    // The plan receives the records as changeable, so planning is not a pure query: asking for
    // layers twice may leave different records than asking once.
    const LayerPlan plan = buildLayerPlan(loadGenreProfile(profileId), style, records);
    std::vector<MelodicLayerSlot> slots;
    for (const auto& layer : plan.layers)
    {
        MelodicLayerSlot slot;
        slot.roleNumber = static_cast<int>(layer.role);
        slot.category = layer.name;
        // The layer's family fills both soundClass and family, while its name becomes the
        // category.
        slot.soundClass = layer.family;
        slot.presetId = layer.presetId;
        slot.density = layer.density;
        slot.registerShift = layer.registerShift;
        slot.family = layer.family;
        slots.push_back(slot);
    }
    return slots;
}

juce::String cataloguePreset(const juce::String& profileId, int roleNumber, const juce::String& soundClass, int seed,
                             const juce::StringArray& usedIds, float density)
{
    return pickMelodicPreset(profileId, static_cast<LayerRole>(roleNumber), soundClass, seed, usedIds, usedIds.size(), density);
}
} // namespace

MelodicLayerPlanning genreLayerPlanning(CompositionRecords& records)
{
    MelodicLayerPlanning planning;
    planning.familyCandidates = profileFamilyCandidates;
    // Only this function captures the records; the other two are plain functions without state.
    planning.planLayers = [&records](const juce::String& profileId, const ParsedStyle& style)
    { return plannedLayerSlots(profileId, style, records); };
    planning.pickPreset = cataloguePreset;
    return planning;
}
