#include "recording/vocal-bank-wav.h"

#include "common/atomic-wav-file.h"
#include "common/audio-file-reader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int takeBitDepth = 24;

// The longest take the studio reads back: half an hour at 96 kHz, an hour at 48 kHz.
constexpr juce::int64 longestTakeFrames = 172800000;
// A plain WAV file cannot be larger than this.
constexpr juce::int64 largestTakeFileBytes = juce::int64 { 4 } * 1024 * 1024 * 1024;
const audiofile::Limits takeFileLimits { .largestFileBytes = largestTakeFileBytes, .mostFrames = longestTakeFrames };
} // namespace

bool writeTakeWavFile(const juce::AudioBuffer<float>& take, double sampleRate, const juce::File& target)
{
    if (take.getNumChannels() < 1 || take.getNumSamples() < 1 || sampleRate <= 0.0 || target.isDirectory())
        return false;

    return atomicfile::replaceWithWav(target, take, 1, sampleRate, takeBitDepth);
}

bool readTakeWavFile(const juce::File& file, juce::AudioBuffer<float>& take, double& sampleRate)
{
    const auto opened = audiofile::open(file, takeFileLimits);

    if (opened.reader == nullptr)
        return false;

    juce::AudioBuffer<float> decoded(1, static_cast<int>(opened.reader->lengthInSamples));

    if (! audiofile::decode(*opened.reader, decoded))
        return false;

    take = std::move(decoded);
    sampleRate = opened.reader->sampleRate;
    return true;
}
