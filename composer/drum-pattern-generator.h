#pragma once

#include "song/arrangement.h"
#include "composer/track-builder.h"
#include "song/parsed-style.h"

#include <cstdint>
#include <initializer_list>

// The drums of a composed song: per-family kick and snare grids, a generated hat layer, a
// percussion layer for a few families, then small timing and velocity offsets. Every
// choice comes from the style and the song's generator state, so a seed repeats exactly.

/** A short list of grid steps (at most 32). */
struct StepList
{
    int values[32] {};
    int count = 0;

    constexpr StepList() = default;
    constexpr StepList(std::initializer_list<int> steps)
    {
        for (int step : steps)
            values[count++] = step;
    }

    bool contains(int step) const;
};

/** The swing delay of an odd step: round(swing * 0.46 * step ticks), halves away from zero. */
int swingDelayTicks(double swing, int stepTicks);

/** Places the part's hits on every song step whose position in the pattern is listed. */
void addStepHits(TrackBuilder& builder, PatternPart& part, const StepList& steps, int velocity, int lengthSteps,
                 int bars, int ppq, int pitch, float swing, const juce::String& patch, int patternBars);

/** Replaces the KICK, SNARE, HATS and PERC parts and notes of the song. */
void generateDrumPattern(Arrangement& song, const ParsedStyle& style, uint64_t& randomState);
