#include "sounds/melodic-layer-planning.h"

#include "genres/genre-profile-files.h"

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
} // namespace

// The genre subsystem's layer plan and melodic preset table are not part of this build yet.
// Until they are, the plan has no layers (the part assignment then gives a performer genre
// its single fallback lead) and the preset choice leaves every layer to the category pick.
MelodicLayerPlanning genreLayerPlanning()
{
    MelodicLayerPlanning planning;
    planning.familyCandidates = profileFamilyCandidates;
    planning.planLayers = [](const juce::String&, const ParsedStyle&) { return std::vector<MelodicLayerSlot> {}; };
    planning.pickPreset = [](const juce::String&, int, const juce::String&, int, const juce::StringArray&, float) {
        return juce::String();
    };
    return planning;
}
