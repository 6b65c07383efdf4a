#pragma once

#include "common/atomic-file.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
class AudioFormatWriter;
}

namespace atomicfile
{
/** How a streamed WAV write ended. */
enum class WavStreamResult
{
    Written,
    /** No temporary file or no WAV writer could be made; the audio was never asked for. */
    NotCreated,
    /** The audio writer gave up (its own reason: a refused block, invalid audio). */
    AudioAbandoned,
    /** The audio was complete but the file could not be completed or put in place. */
    NotFinished
};

/** Hands the audio to the WAV file while it is made, block by block. */
using WavAudioWriter = std::function<bool(juce::AudioFormatWriter&)>;

/** Replaces target, as a whole write (see atomic-file.h), with a WAV file at rate, channels
    and bitsPerSample, without metadata, whose audio writeAudio writes. Whatever the result
    other than Written, target stays as it was and no temporary file is left. writeback as
    for replaceWith. */
WavStreamResult replaceWithWavStream(const juce::File& target, double rate, int channels, int bitsPerSample,
                                     const WavAudioWriter& writeAudio, Writeback writeback = Writeback::AtEnd);

/** Replaces target, as a whole write (see atomic-file.h), with the first `channels` channels
    of audio as a WAV file at rate and bitsPerSample, without metadata. False when anything
    failed, including the header the writer completes at its end. */
bool replaceWithWav(const juce::File& target, const juce::AudioBuffer<float>& audio, int channels, double rate,
                    int bitsPerSample);

} // namespace atomicfile
