#pragma once

#include <juce_core/juce_core.h>

// What the studio knows about a genre's climate before it composes: chart evidence, learned
// musical targets from the genre folder, and the hints learned from the user's reference
// audio. Built by the chart study, the genre folder reader and the reference learning, read
// by the planner, the style parser and the composer; copied by value.
struct ChartClimate
{
    // Learned-reference head: the hints apply only when audioCount is at least 1.
    int audioCount = 0;
    int key = -1;
    float keyConfidence = 0.0f;
    bool minor = false;
    float bpm = 0.0f;
    float tempoConfidence = 0.0f;
    float density = 0.0f;

    // True only when the musical values below come from learned data.
    bool valid = false;
    int topSongCount = 0;
    // Identifies the learned values; 0 means none.
    int fingerprint = 0;
    juce::String family { "trap" };
    juce::String line;
    juce::StringArray climateGenres;
    float energy = 0.7f;
    float darkness = 0.55f;
    int rhythm = -1;
    int contour = -1;
    float leap = 0.45f;
    bool hookRepeat = false;
    int scaleHint = -1;
    bool isMinor = true;
};
