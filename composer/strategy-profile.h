#pragma once

#include "song/listening-switches.h"
#include "song/parsed-style.h"
#include "style/trend-bias.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The finished style in a few words, for the composition trace: genre profile id, seed, tempo,
// key, scale, progression and the note density after the genre's trend bias.
struct StrategyProfile
{
    juce::String genre;
    float bpm = 140.0f;
    int32_t rootNote = 0;
    juce::String scaleName;
    bool isMinor = true;
    juce::String progressionName;
    // The style's density after the trend bias, 0..1.
    float density = 0.5f;
    // The song seed; at least 1.
    uint32_t seed = 1;
};

/** Summarises the style under its genre profile id and sets the studio's trend weights for
    that genre (under its switches) before the trend bias blends the density. */
StrategyProfile buildStrategyProfile(const ParsedStyle& style, const juce::String& genreText,
                                     const ListeningSwitches& switches, TrendSettings& trends);
