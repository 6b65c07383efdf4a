#pragma once

#include "project/export-snapshot.h"

#include <vector>

/** Adds the vocal takes to one stereo block that starts at sample blockStart of an export at
    sampleRate: each take's channel 0, read with linear interpolation at its own rate and
    placed at its start time, on both channels, through its slot's rack channel when a rack is
    given (also where the take is silent, so effect tails ring on). */
void mixVocalTakes(juce::AudioBuffer<float>& block, juce::int64 blockStart, const std::vector<VocalTakeCopy>& takes,
                   FxProcessor* rack, double sampleRate);

/** The message of the first vocal take that cannot be placed (no channel, a rate that is not
    positive and finite, a start that is negative or not finite); empty when all can. */
juce::String vocalPlacementProblem(const std::vector<VocalTakeCopy>& takes);

/** Where the last vocal take ends, in seconds from the song's start (0 without takes). */
double vocalTakesEndSeconds(const std::vector<VocalTakeCopy>& takes);
