#include "neural/decodable-audio.h"

#include "common/audio-file-reader.h"

namespace
{
// A take's limits, as its loader reads it.
constexpr int kLongestTakeSamples = 172800000;
constexpr juce::int64 kLargestTakeFileBytes = juce::int64 { 4 } * 1024 * 1024 * 1024;
// The opening second or so: enough for the decoder to meet its real data, little to read.
constexpr int kCheckedFrames = 65536;
constexpr std::chrono::milliseconds kCheckBudget { 10000 };
} // namespace

namespace decodableaudio
{
bool decodes(const juce::File& file)
{
    const audiofile::Limits limits { .largestFileBytes = kLargestTakeFileBytes, .mostFrames = kLongestTakeSamples };
    const auto opened = audiofile::open(file, limits);
    if (opened.reader == nullptr || opened.reader->lengthInSamples < 1 || ! (opened.reader->sampleRate > 0.0))
        return false;
    const auto frames = (int) juce::jmin<juce::int64>(kCheckedFrames, opened.reader->lengthInSamples);
    juce::AudioBuffer<float> opening((int) juce::jmax(1u, opened.reader->numChannels), frames);
    return audiofile::decode(*opened.reader, opening, kCheckBudget);
}
} // namespace decodableaudio
