/*
 * Passes stereo buffers to the shared atomic WAV writer as 24-bit audio, and returns false for any
 * other channel count before the target is touched.
 */
#include "instrument-service/replacement-wav.h"

#include "common/atomic-wav-file.h"

namespace
{
constexpr int kBitsPerSample = 24;
constexpr int kChannels = 2;
} // namespace

bool writeReplacementWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    if (audio.getNumChannels() != kChannels)
        return false;
    return atomicfile::replaceWithWav(file, audio, kChannels, rate, kBitsPerSample);
}
