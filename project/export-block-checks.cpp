/*
 * Stands between rendered audio and the WAV writer, and turns each way an export can fail into
 * text for the user. A refused block leaves its message in failure, and wavExportMessage accepts
 * such a message as renderFailure, so the specific cause can outlive the end of the stream.
 */
#include "project/export-block-checks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// One NaN or infinity in any channel rejects the block; a block without samples passes.
bool allSamplesFinite(const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const float* samples = block.getReadPointer(channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (!std::isfinite(samples[i]))
                return false;
    }
    return true;
}
} // namespace

bool writeCheckedBlock(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& block,
                       const WavExportMessages& messages, juce::String& failure)
{
    // The scan covers the whole block before anything is written, so a rejected block adds no
    // samples to the file.
    if (!allSamplesFinite(block))
    {
        failure = messages.invalidAudio;
        return false;
    }
    if (!writer.writeFromAudioSampleBuffer(block, 0, block.getNumSamples()))
    {
        failure = messages.couldNotWrite;
        return false;
    }
    return true;
}

juce::String wavExportMessage(atomicfile::WavStreamResult result, const juce::String& renderFailure,
                              const WavExportMessages& messages)
{
    switch (result)
    {
        case atomicfile::WavStreamResult::Written:
            return {};
        case atomicfile::WavStreamResult::NotCreated:
            return messages.couldNotCreate;
        case atomicfile::WavStreamResult::AudioAbandoned:
            return renderFailure.isNotEmpty() ? renderFailure : juce::String(messages.couldNotWrite);
        case atomicfile::WavStreamResult::NotFinished:
            // Leaves the switch for the shared return below, which also answers for any value
            // without a case.
            break;
    }
    return messages.couldNotFinish;
}
