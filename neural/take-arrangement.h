#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** The song model of a neural take, from its record ("render", "request", "transcription",
    "seconds"): eight named tracks holding the transcribed notes, at most eight parts a
    track, at the take's tempo and length. Missing keys take defaults and bad entries are
    skipped, so every record gives a song. Pure; any thread. */
Arrangement arrangementFromNeuralTake(const juce::var& takeRecord);
