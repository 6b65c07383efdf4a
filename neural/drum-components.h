#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The components' names in the take's stems, in the order of the KICK, SNARE and HATS lanes;
    each one's file is its name followed by kDrumComponentSuffix. */
inline constexpr std::array<const char*, 3> kDrumComponentNames { "kick", "snare", "hats" };
inline constexpr const char* kDrumComponentSuffix = " (approximate).wav";

/** Splits a drums stem into three approximate components beside it, "kick", "snare" and
    "hats" followed by " (approximate).wav": two one-pole low-passes at 180 Hz and 4 kHz
    give the low band, the band between and the rest. Each component's path goes into
    stems under its name as soon as its file is made. False when the stem cannot be read
    or a component cannot be written. */
bool splitDrumComponents(const juce::File& drumsStem, juce::DynamicObject& stems);
