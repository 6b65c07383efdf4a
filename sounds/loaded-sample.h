#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** One decoded one-shot sample with its tuning. A value type: copies share the audio. */
struct LoadedSample
{
    std::shared_ptr<const juce::AudioBuffer<float>> audio; // null means no sample
    double sampleRate = 44100.0;
    juce::String path; // exactly as the loader was called with it
    juce::String name; // file name without extension
    int rootNote = 36; // MIDI note at which the sample sounds unshifted
    bool tuned = false; // rootNote and fineTuneCents were measured or calibrated
    float fineTuneCents = 0.0f;
    int usableLow = 24;
    int usableHigh = 48;
    bool prefersGlide = false;

    bool hasAudio() const { return audio != nullptr && audio->getNumSamples() > 0; }
};
