#include "sounds/melodic-layer-planning.h"

// The genre subsystem's profiles, layer plan and melodic preset table are not part of this
// build yet. Until they are, a profile has no family pool of its own (the family choice uses
// the genre's table), the plan has no layers (the part assignment then gives the song its
// single fallback lead) and the preset choice leaves every layer to the category pick.
MelodicLayerPlanning genreLayerPlanning()
{
    MelodicLayerPlanning planning;
    planning.familyCandidates = [](const juce::String& profileId) { return FamilyCandidates { profileId, {} }; };
    planning.planLayers = [](const juce::String&, const ParsedStyle&) { return std::vector<MelodicLayerSlot> {}; };
    planning.pickPreset = [](const juce::String&, int, const juce::String&, int, const juce::StringArray&, float) {
        return juce::String();
    };
    return planning;
}
