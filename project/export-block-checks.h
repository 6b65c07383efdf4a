#pragma once

#include "common/atomic-wav-file.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** True when every sample of every channel is a finite number. */
bool allSamplesFinite(const juce::AudioBuffer<float>& block);

/** The user's messages of one kind of WAV export. */
struct WavExportMessages
{
    const char* couldNotCreate;
    const char* couldNotWrite;
    const char* couldNotFinish;
};

/** The message for how a streamed export ended: empty when written, the render's own failure
    when it abandoned the file (a refused block when it gave none). */
juce::String wavExportMessage(atomicfile::WavStreamResult result, const juce::String& renderFailure,
                              const WavExportMessages& messages);
