#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
class AudioFormatWriter;
}

namespace atomicfile
{
/** Replaces target, as a whole write (see atomic-file.h), with the first `channels` channels
    of audio as a WAV file at rate and bitsPerSample, without metadata. False when anything
    failed, including the header the writer completes at its end. */
bool replaceWithWav(const juce::File& target, const juce::AudioBuffer<float>& audio, int channels, double rate,
                    int bitsPerSample);

/** Writes all of the audio through the writer; false when a write failed. */
using WavContentWriter = std::function<bool(juce::AudioFormatWriter&)>;

/** Replaces target, as a whole write, with a WAV file of `channels` channels at rate and
    bitsPerSample, without metadata, whose audio writeAudio writes (for audio made block by
    block). False when anything failed; no part of a failed file is left behind. */
bool replaceWithWavWrittenBy(const juce::File& target, int channels, double rate, int bitsPerSample,
                             const WavContentWriter& writeAudio);
} // namespace atomicfile
