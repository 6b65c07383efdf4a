/*
 * Looks up the performer for a genre-profile id, trying the named genres in turn and ending with
 * hip-hop when none matches.
 */
#include "performers/genre-performer.h"

#include "genres/drill-family.h"

namespace
{
// Each lookup returns a reference to one of these constants, which stay alive until the program
// ends.
const RnBPerformer kRnBPerformer {};
const UKDrillPerformer kUKDrillPerformer {};
const TrapPerformer kTrapPerformer {};
const HipHopPerformer kHipHopPerformer {};
const BoomBapPerformer kBoomBapPerformer {};
} // namespace

juce::String HipHopPerformer::id() const { return "performer.hiphop.role-interact"; }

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
