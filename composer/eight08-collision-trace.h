#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The low-frequency line's collision report: which notes of the owner track still sound when
// a later non-gliding note starts. Overlaps with gliding notes are intended and not flagged.

struct CollisionEvent
{
    int index = 0;
    int start = 0;
    int end = 0;
    int pitch = 0;
    int velocity = 0;
    int ch = 0;
    int voice = 0;
    juce::String role;
    juce::String patchId;
    int prevEnd = -1;
    int overlap = 0;
    bool unintended = false;
    int glideSource = -1;
    int glideTarget = -1;
    int glideStart = 0;
    int glideLength = 0;
    float glideCurve = 1.0f;
    bool hasGlide = false;
};

struct Eight08CollisionReport
{
    juce::String genre;
    juce::String family;
    int seed = 0;
    juce::String owner;
    int events = 0;
    int unintendedOverlap = 0;
    int glides = 0;
    std::vector<CollisionEvent> eventList;
    juce::String summary;
};

/** "[808CollisionTrace] genre=... | summary". */
juce::String collisionHeaderLine(const Eight08CollisionReport& report);

/** "  ev#i start=... glide=none" for one event. */
juce::String collisionEventLine(const CollisionEvent& event);

/** Prints the header and every flagged or gliding event; appends the header to the composition trace. */
void trace808Collisions(const Eight08CollisionReport& report);
