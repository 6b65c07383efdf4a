#pragma once

#include <juce_core/juce_core.h>

// A handful of musical targets planned from the request texts before composing: the planner
// of the online services makes it, the composer and the style subsystem blend it in. A new
// record is not valid, so the composer plans one of its own.
struct AiPlan
{
    bool valid = false;
    juce::String summary;
    float energy = 0.55f;
    float darkness = 0.5f;
    float density = 0.55f;
    float swing = 0.12f;
    // Melodic interval size.
    float leap = 0.4f;
    // Rhythm pattern number 0..7 and melodic contour number 0..9, read by the composer.
    int rhythm = 0;
    int contour = 0;
    bool hookRepeat = false;
    // -1 for no hint, else an index of the composer's mode table (0 Major .. 7 Lydian).
    int scaleHint = -1;
    bool isMinor = true;
    juce::String family;
    bool tasteApplied = false;
};
