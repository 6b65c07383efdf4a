#pragma once

#include "engine/dc-blocker.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The level the 808 and bass keep at the instant a kick hits. */
inline constexpr float kKickDuckFloor = 0.35f;
/** Release time constant of the kick ducking, in seconds. */
inline constexpr double kKickDuckReleaseSeconds = 0.035;
/** Gain of each stem in the final sum, leaving headroom for eight stems. */
inline constexpr float kStemMixGain = 0.65f;

/** Ducks the 808 and bass stems under the kicks that start at the given offsets. duckLevel is
    the envelope (1 at a kick, decaying), carried from block to block. */
void duckUnderKicks(juce::AudioBuffer<float>& eight08Stem, juce::AudioBuffer<float>& bassStem,
                    const int* kickOffsets, int kickCount, int numSamples, double sampleRate, float& duckLevel);

/** out += kStemMixGain × stem over the channels both have. */
void addStemToMix(juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& stem, int numSamples);

/** 2 × tanh(x / 2) on every sample: unity for small signals, never beyond ±2. */
void softClip(juce::AudioBuffer<float>& out, int numSamples);

/** The largest magnitude over the first numSamples of every channel. */
float peakLevel(const juce::AudioBuffer<float>& buffer, int numSamples);

/** Runs each filter over its own channel of count samples, four filters side by side in
    vector lanes. Every lane works exactly as DcBlocker::next does, so each channel comes out
    as the filter alone would give it; only the filters' wait on their previous sample overlaps. */
void removeOffsets(DcBlocker* const filters[], float* const channels[], int filterCount, int count);
