/*
 * Finds a lane's parts in a take and mutes them, with one matching rule shared by the lookups and
 * the toggle, so a negative part means the whole track in each.
 */
#include "editor/lane-take-parts.h"

namespace lanes
{
namespace
{
bool matches(const InstrumentPart& candidate, int track, int part)
{
    return candidate.track == track && (part < 0 || candidate.part == part);
}
} // namespace

int firstTakePartIndex(const std::vector<InstrumentPart>& parts, int track, int part)
{
    if (part < 0)
        return -1;
    for (size_t index = 0; index < parts.size(); ++index)
        if (matches(parts[index], track, part))
            return static_cast<int>(index);
    return -1;
}

bool hasTakePart(const std::vector<InstrumentPart>& parts, int track, int part)
{
    for (const auto& candidate : parts)
        if (matches(candidate, track, part))
            return true;
    return false;
}

void toggleTakeMute(std::vector<InstrumentPart>& parts, int track, int part)
{
    // Returns a reference, so the same choice between group mute and own mute serves both reading
    // and writing.
    const auto flag = [part](InstrumentPart& candidate) -> bool& {
        return part < 0 ? candidate.groupMute : candidate.mute;
    };
    bool* first = nullptr;
    for (auto& candidate : parts)
        if (matches(candidate, track, part))
        {
            first = &flag(candidate);
            break;
        }
    if (first == nullptr)
        return;
    // Settled before the loop, which overwrites the flag first points to. Flags of true and false
    // both become false; false and true both become true.
    const bool muted = !*first;
    for (auto& candidate : parts)
        if (matches(candidate, track, part))
            flag(candidate) = muted;
}
} // namespace lanes
