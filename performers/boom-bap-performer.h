#pragma once

#include "genres/instrument-families.h"
#include "performers/performance-events.h"
#include "performers/phrase-plan.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct ParsedStyle;
struct PatternPart;

// The boom-bap performer plays a song the way a producer chops a sampled loop: four slices cut
// from the first chord are re-arranged every bar, and the other layers lean on the same slices.

struct ChopSlice
{
    int lengthSteps = 2;
    int pitch = 60;
    int velocity = 80;
    bool muted = false;
    juce::String name;
};

namespace ChopKind
{
enum Value : int
{
    Retrigger = 0,
    Repeat = 1,
    Shorten = 2,
    Mute = 3,
    Reorder = 4,
    Pickup = 5,
    Stutter = 6,
    Octave = 7,
    Pitch = 8,
    Restart = 9,
    TailCut = 10,
    Gap = 11
};
} // namespace ChopKind

struct ChopOp
{
    ChopSlice slice;
    int kind = ChopKind::Retrigger;
    /** Sixteenth step within the bar, 0..15. */
    int step = 0;
    int transpose = 0;
    int velocityPercent = 100;
    int lengthPercent = 100;
    juce::String name;
};

/** The loop's feel, from the style's drum pattern. */
struct ChopGroove
{
    float swing = 0.3f;
    int pushTicks = 3;
};

ChopGroove chopGrooveOf(int drumPattern);

/** The four source slices of the style's first degree, shifted by the register; one generator
    step a slice. */
std::vector<ChopSlice> buildChopSlices(const ParsedStyle& style, int registerShift, uint64_t& rngState);

/** The chop operations of every played bar, in order. */
std::vector<ChopOp> buildChopOps(const std::vector<ChopSlice>& slices, const PhrasePlan& phrase, int bars,
                                 uint64_t& rngState);

/** Plays one layer of a boom-bap song. */
void chopGroove(PerformanceResult& result, int layerIndex, const PatternPart& part, const ParsedStyle& style,
                const FamilyArticulation& articulation, const PhrasePlan& phrase, uint64_t& rngState);

/** A long dusty two-note bed from bar 1 on, in bars whose texture cue is active. */
void performDustBed(PerformanceResult& result, int layerIndex, const ParsedStyle& style,
                    const FamilyArticulation& articulation, const PhrasePlan& phrase, uint64_t& rngState);
