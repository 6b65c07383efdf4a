#pragma once

#include <juce_core/juce_core.h>

// The user's learned taste, derived from the songs they made: the mean axes, tempo and key
// preference, and the favourite family, genre and emotion. The planner blends it into later
// plans; with no songs learned it holds these neutral values.
struct UserTaste
{
    float energy = 0.65f;
    float darkness = 0.55f;
    float density = 0.65f;
    float swing = 0.14f;
    float leap = 0.45f;
    float bpm = 140.0f;
    bool prefersMinor = true;
    juce::String family { "trap" };
    juce::String genre { "trap" };
    juce::String emotion { "dark" };
    juce::String summary;
    int samples = 0;
};
