#include "performers/genre-performer.h"

#include "genres/drill-family.h"

namespace
{
const RnBPerformer kRnBPerformer {};
const UKDrillPerformer kUKDrillPerformer {};
const TrapPerformer kTrapPerformer {};
const HipHopPerformer kHipHopPerformer {};
const BoomBapPerformer kBoomBapPerformer {};
} // namespace

juce::String HipHopPerformer::id() const { return "performer.hiphop.role-interact"; }
juce::String BoomBapPerformer::id() const { return "performer.boombap.chop-groove"; }

// The R&B, UK drill, trap and boom-bap playing is not written yet: those performers keep
// their place and id and add no events, so their layers stay silent rather than borrowing
// another genre's playing.
void BoomBapPerformer::perform(PerformanceResult&, int, const PatternPart&, const ParsedStyle&, const FamilyArticulation&,
                               const PhrasePlan&, const LayerWeights&, const std::vector<int>&, uint64_t&) const
{
}

const GenrePerformer& choosePerformer(const juce::String& profileId)
{
    const juce::String id = profileId.toLowerCase();
    if (id == "rnb")
        return kRnBPerformer;
    if (id == "ukdrill" || isDrillFamily(id))
        return kUKDrillPerformer;
    if (id == "trap" || id == "phonk")
        return kTrapPerformer;
    if (id == "boombap")
        return kBoomBapPerformer;
    return kHipHopPerformer;
}
