#pragma once

#include "fx/fx-processor.h"

#include <array>

/** The solo flags the editor sets: eight track solos, eight parts of each track, and one
    solo per vocal slot, in that order. */
struct SoloState
{
    std::array<bool, 8> tracks {};
    std::array<std::array<bool, 8>, 8> parts {};
    std::array<bool, 8> vocals {};
};

/** True when any track, part or vocal solo is set. */
inline bool anySoloActive(const SoloState& solo)
{
    auto anySet = [](const auto& flags)
    {
        for (bool flag : flags)
            if (flag)
                return true;
        return false;
    };

    if (anySet(solo.tracks) || anySet(solo.vocals))
        return true;

    for (const auto& trackParts : solo.parts)
        if (anySet(trackParts))
            return true;

    return false;
}
