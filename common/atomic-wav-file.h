#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace atomicfile
{
/** Replaces target, as a whole write (see atomic-file.h), with the first `channels` channels
    of audio as a WAV file at rate and bitsPerSample, without metadata. False when anything
    failed, including the header the writer completes at its end. */
bool replaceWithWav(const juce::File& target, const juce::AudioBuffer<float>& audio, int channels, double rate,
                    int bitsPerSample);
} // namespace atomicfile
