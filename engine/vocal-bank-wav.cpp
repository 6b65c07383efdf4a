/*
 * Stores a take as a 24-bit WAV file and reads one back as a single channel of finite samples,
 * with failures reported as false.
 */
#include "engine/vocal-bank-wav.h"

#include "common/atomic-wav-file.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace
{
constexpr int takeBitDepth = 24;
} // namespace

bool writeTakeWavFile(const juce::AudioBuffer<float>& take, double sampleRate, const juce::File& target)
{
    if (take.getNumChannels() < 1 || take.getNumSamples() < 1 || sampleRate <= 0.0 || target.isDirectory())
        return false;

    return atomicfile::replaceWithWav(target, take, 1, sampleRate, takeBitDepth);
}

bool readTakeWavFile(const juce::File& file, juce::AudioBuffer<float>& take, double& sampleRate)
{
    if (! file.existsAsFile())
        return false;

    auto input = file.createInputStream();

    if (input == nullptr)
        return false;

    // The released stream now belongs to the reader; the true flag has it deleted if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader(juce::WavAudioFormat().createReaderFor(input.release(), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const auto length = static_cast<int>(reader->lengthInSamples);
    // Decoding goes into a local buffer, so a failed read leaves the caller's take and sampleRate
    // untouched.
    juce::AudioBuffer<float> decoded(1, length);

    if (! reader->read(&decoded, 0, length, 0, true, false))
        return false;

    // Floating-point WAV files can carry NaN or infinity, which would spread through later sums
    // and filters.
    for (float& sample : std::span<float>(decoded.getWritePointer(0), static_cast<size_t>(length)))
        if (! std::isfinite(sample))
            sample = 0.0f;

    take = std::move(decoded);
    sampleRate = reader->sampleRate;
    return true;
}
