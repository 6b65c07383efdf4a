#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A part's replacement sound: the audio that an instrument rendered from the part's
// notes, with what is needed to save it and render it again. Built once, then shared
// read-only by every copy of the part that refers to it.
struct RenderedInstrument
{
    juce::AudioBuffer<float> audio { 2, 0 };
    double sampleRate = 44100.0;
    double bpm = 120.0;
    juce::String path;
    juce::String name;
    juce::String pluginXml;
    juce::String pluginState;
};
