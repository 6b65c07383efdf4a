#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Writes the buffer as a 24-bit stereo WAV at rate, with no metadata, through a temporary
    file beside the target that replaces it only when everything was written. */
bool writeReplacementWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);
