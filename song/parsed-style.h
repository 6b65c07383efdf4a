#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// What the style parser makes of the GENRE, EMOTION and SONG / ARTIST texts and a seed.
// The composer, the genre layer plan, the performers and the sound plan all read it, so it
// lives beside the song model. A new record is the composer's neutral starting point.
struct ParsedStyle
{
    juce::String styleTag;
    juce::String family { "trap" };
    juce::String profileId;
    juce::String scaleName { "Natural Minor" };
    juce::String progressionName;
    juce::String matchedReference;
    juce::String styleSummary;
    float bpm = 140.0f;
    float swing = 0.18f;
    float density = 0.7f;
    float darkness = 0.65f;
    float energy = 0.7f;
    float complexity = 0.5f;
    int32_t bars = 8;
    /** Kept in its place for the composer; no style rule sets it. */
    bool reservedFlag = false;
    int32_t rootNote = 0;
    bool isMinor = true;
    int32_t scaleIndex = 1;
    int32_t bassPattern = 0;
    int32_t styleVariant = 0;
    int32_t drumPattern = 0;
    bool uses808 = false;
    juce::String kitId, kitName, kitEra;
    juce::String eight08PatchId, eight08PatchName;
    juce::String bassPatchId, bassPatchName;
    juce::String melodyPatchId, melodyPatchName;
    juce::String soundSummary;
    std::vector<PatternPart> melodicParts;
    // The hat hints of the drum generator: steps per bar (8, 16 or 32), rolls, ride, ticks,
    // the chance of an open hat, the hats' level, the chance of a soft ghost hat on an odd
    // step, and the pattern (0 straight, 1 eighths only, 2 offbeat opens).
    int32_t hatGrid = 16;
    bool hatRolls = false;
    bool hatRide = false;
    bool hatTicks = false;
    float hatOpenRate = 0.15f;
    float hatLevel = 0.52f;
    float hatGhostRate = 0.18f;
    int32_t hatPattern = 0;
    int32_t seedVariant = 0;
    juce::String chartSummary;
    int32_t rhythm = -1;
    int32_t contour = -1;
    float leap = 0.45f;
    bool hookRepeat = false;
    bool aiAssisted = false;
    bool darkPocket = false;
    std::array<int32_t, 4> degrees { 0, 5, 3, 6 };
    uint32_t seed = 1;
};
