#pragma once

#include "fx/stem-fx-bank.h"
#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** The stem settings a new composed song starts with, from its genre, mood and note density. */
StemFxChannels genreStemFxChannels(const juce::String& genre, const juce::String& mood, const Arrangement& song);

/** The trace line written for a set of genre defaults. */
juce::String stemFxDefaultsLine(const juce::String& genre, const Arrangement& song, const StemFxChannels& channels);

/** Fills all eight channels of the bank with the genre defaults, writes the trace line to
    standard error and publishes the settings to the audio thread. */
void genreStemFxDefaults(StemFxBank& bank, const juce::String& genre, const juce::String& mood,
                         const Arrangement& song);
