#pragma once

#include "neural/chroma-key.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

/** The key of a take from three windows of at most 20 s (its start, middle and end), each
    read from its louder channel. shouldStop is asked at every block start of every window;
    nothing when it said stop. */
std::optional<KeyEstimate> estimateTakeKey(const juce::AudioBuffer<float>& take, double sampleRate,
                                           const std::function<bool()>& shouldStop);

/** "A major", "F# minor" ...; empty when no key was found. */
juce::String keyName(const KeyEstimate& estimate);
