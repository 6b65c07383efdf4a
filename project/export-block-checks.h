#pragma once

#include "common/atomic-wav-file.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce
{
class AudioFormatWriter;
}

/** The user's messages of one kind of WAV export. */
struct WavExportMessages
{
    const char* couldNotCreate;
    const char* invalidAudio;
    const char* couldNotWrite;
    const char* couldNotFinish;
};

/** Writes the whole block when every sample is finite. Otherwise, or when the writer refuses
    it, failure becomes the matching message and the result is false. */
bool writeCheckedBlock(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& block,
                       const WavExportMessages& messages, juce::String& failure);

/** The message for how a streamed export ended: empty when written, the render's own failure
    when it abandoned the file (a refused block when it gave none). */
juce::String wavExportMessage(atomicfile::WavStreamResult result, const juce::String& renderFailure,
                              const WavExportMessages& messages);
