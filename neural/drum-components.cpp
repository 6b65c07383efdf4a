/*
 * Splits a drums stem into three bands with two running low-pass filters and writes each band to
 * its own stereo 24-bit WAV file. The stem is checked first, then all three writers are opened,
 * and only then does audio flow block by block from reader through filters to writers. Index 0, 1
 * and 2 mean kick, snare and hats in the names, the buffers and the writers alike, so these orders
 * must change together. The files are complete only once the writers are destroyed at the end.
 */
#include "neural/drum-components.h"

#include "common/audio-file-reader.h"
#include "common/math-constants.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr int kBlockSamples = 4096;
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 24;
constexpr int kWriteBufferBytes = 32768;
constexpr juce::int64 kLongestStemSamples = 172800000;
constexpr juce::int64 kLargestStemBytes = juce::int64 { 2 } * 1024 * 1024 * 1024;
constexpr double kLowCutoffHz = 180.0;
constexpr double kHighCutoffHz = 4000.0;

std::unique_ptr<juce::AudioFormatWriter> openComponent(const juce::File& file, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream>(file, kWriteBufferBytes);
    // JUCE positions the stream at the end of an existing file, so a repeated split would append;
    // rewinding and truncating replaces the old content.
    if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
        return nullptr;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, kChannels, kBitsPerSample, {}, 0));
    // The writer takes over the stream only when it is created. Releasing earlier would leak the
    // stream on failure, and not releasing would delete it twice.
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}
} // namespace

bool splitDrumComponents(const juce::File& drumsStem, juce::DynamicObject& stems)
{
    audiofile::Limits limits;
    limits.largestFileBytes = kLargestStemBytes;
    limits.mostFrames = kLongestStemSamples;
    const auto opened = audiofile::open(drumsStem, limits);
    auto* reader = opened.reader.get();
    // The rate is a divisor in the filter coefficients, so it must be positive. Returning here
    // also comes before any component file is touched.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1
        || reader->lengthInSamples > kLongestStemSamples)
        return false;

    std::array<std::unique_ptr<juce::AudioFormatWriter>, kDrumComponentNames.size()> writers;
    for (size_t component = 0; component < kDrumComponentNames.size(); ++component)
    {
        const auto file = drumsStem.getSiblingFile(juce::String(kDrumComponentNames[component]) + kDrumComponentSuffix);
        writers[component] = openComponent(file, reader->sampleRate);
        if (writers[component] == nullptr)
            return false;
        // A later failure does not take this entry back, so after false the stems may name
        // components that are empty or cut short.
        stems.setProperty(kDrumComponentNames[component], file.getFullPathName());
    }

    // One-pole coefficient 1 - exp(-2 pi fc / rate): at 44100 Hz, a is about 0.025 and b about
    // 0.434.
    const auto a = (float) (1.0 - std::exp(-maths::kTwoPi * kLowCutoffHz / reader->sampleRate));
    const auto b = (float) (1.0 - std::exp(-maths::kTwoPi * kHighCutoffHz / reader->sampleRate));
    // The filter memory lives outside the block loop; resetting it per block would put a jump at
    // each block edge.
    std::array<float, kChannels> low {}, high {};
    juce::AudioBuffer<float> input(kChannels, kBlockSamples);
    std::array<juce::AudioBuffer<float>, kDrumComponentNames.size()> outputs;
    for (auto& output : outputs)
        output.setSize(kChannels, kBlockSamples);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += kBlockSamples)
    {
        const int count = (int) juce::jmin<juce::int64>(kBlockSamples, reader->lengthInSamples - position);
        // Asking for both channels makes a mono stem fill left and right alike.
        if (! reader->read(&input, 0, count, position, true, true))
            return false;
        for (int channel = 0; channel < kChannels; ++channel)
        {
            const auto* x = input.getReadPointer(channel);
            auto* kick = outputs[0].getWritePointer(channel);
            auto* snare = outputs[1].getWritePointer(channel);
            auto* hats = outputs[2].getWritePointer(channel);
            for (int i = 0; i < count; ++i)
            {
                // The bands add up to the input apart from rounding: a first sample of 1.0 at
                // 44100 Hz gives kick 0.025, snare 0.409 and hats 0.566.
                low[(size_t) channel] += a * (x[i] - low[(size_t) channel]);
                high[(size_t) channel] += b * (x[i] - high[(size_t) channel]);
                kick[i] = low[(size_t) channel];
                snare[i] = high[(size_t) channel] - low[(size_t) channel];
                hats[i] = x[i] - high[(size_t) channel];
            }
        }
        for (size_t component = 0; component < kDrumComponentNames.size(); ++component)
            if (! writers[component]->writeFromAudioSampleBuffer(outputs[component], 0, count))
                return false;
    }
    // Destroying a writer finishes the WAV header and closes the file, so this precedes reporting
    // success.
    for (auto& writer : writers)
        writer.reset();
    return true;
}
