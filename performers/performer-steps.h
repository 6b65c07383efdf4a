#pragma once

#include "genres/instrument-families.h"
#include "performers/performance-events.h"
#include "performers/phrase-plan.h"

#include <cstdint>
#include <vector>

struct ParsedStyle;

// Steps that several genre performers share: how many bars they play, what a layer's cue says
// for a bar, marked rests, humanised timing and articulated note lengths.

/** The bars a performer plays: the style's bars when 1..8, 8 above that and for 0 or less. */
int performedBars(const ParsedStyle& style);

/** What a layer plays with in one bar. */
struct BarCue
{
    bool plays = false;
    float density = 0.0f;
    float velocityScale = 1.0f;
    int registerShift = 0;
};

/** The cue of the layer's role in the bar; a lead without a cue plays with leadDensity, scale 1
    and no shift, any other layer without a cue (or with an inactive one) does not play. */
BarCue barCueFor(const PhrasePlan& phrase, int bar, int role, float leadDensity);

/** The bar's phrase section, the bar taken as min(bar, 7). */
int phraseSectionOf(const PhrasePlan& phrase, int bar);

/** An event of several pitches, otherwise made as makePerformanceEvent makes one. */
PerformanceEvent eventOfPitches(int kind, int role, int layer, int bar, int start, int length, std::vector<int> pitches,
                                int velocity, const juce::String& label);

/** A marked rest at the bar start: pitch 60, velocity 0. */
PerformanceEvent gapEvent(int role, int layer, int bar, int length, const juce::String& label);

/** A symmetric timing offset of the articulation's humanising; no generator step when it
    rounds to nothing. */
int humanisingOffset(const FamilyArticulation& articulation, uint64_t& rngState);

/** An articulated length of a base length; a shortened note is sustained less (one generator
    step), never below a quarter of the base. */
int articulatedLength(const FamilyArticulation& articulation, int baseLength, bool shortened, uint64_t& rngState);
