#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Writes channel 0 of `take` as a mono 24-bit WAV file without metadata. The file is
    written beside `target` first and renamed over it only when complete, so a failed write
    leaves any earlier file as it was. Returns false when anything failed. */
bool writeTakeWavFile(const juce::AudioBuffer<float>& take, double sampleRate, const juce::File& target);

/** Reads the first channel of a WAV file into a one-channel buffer and its rate, never more
    frames than the file holds. Samples that are not finite become silence. Returns false for
    a missing, empty, unreadable or damaged file and for one longer than the longest take. */
bool readTakeWavFile(const juce::File& file, juce::AudioBuffer<float>& take, double& sampleRate);
