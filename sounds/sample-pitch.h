#pragma once

#include "sounds/loaded-sample.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A fractional MIDI note (69 = 440 Hz); note is 60 when nothing was found. */
struct PitchEstimate
{
    double note = 60.0;
    bool found = false;
};

/** Measures the pitch of one window of channel 0, decimated by step, with a normalised
    autocorrelation. startSeconds is counted at the buffer's own rate. */
PitchEstimate estimateSamplePitch(const juce::AudioBuffer<float>& audio, double sampleRate, int step,
                                  double effectiveRate, double startSeconds);

/** The loaders' tuning rule: two windows (0.04 s and 0.1 s) that agree within 0.45 semitone
    set rootNote and fineTuneCents and mark the sample tuned; otherwise it is left as it is. */
void tuneSampleByPitch(LoadedSample& sample);

/** The same rule with windows starting at other times (in seconds). */
void tuneSampleByPitchAt(LoadedSample& sample, double firstSeconds, double secondSeconds);
