/*
 * Writes test audio to disk block by block, asking a function for each sample. The signal makers
 * return such functions, and a test can wrap them to silence a channel or insert a bad sample.
 */
#pragma once

#include "common/math-constants.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

// Reference audio written by the tests themselves: WAV files whose samples a function gives,
// per channel and sample index.
namespace referencefixtures
{
using SampleAt = std::function<float(int channel, juce::int64 index)>;

inline bool writeWav(const juce::File& file, double rate, int channels, juce::int64 length, const SampleAt& sampleAt,
                     int bitsPerSample = 16)
{
    // A JUCE file stream appends to an existing file, so old audio would otherwise stay in front
    // of the new.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once it has been created. Releasing earlier would leak the
    // stream when creation fails.
    stream.release();
    constexpr int kBlock = 8192;
    juce::AudioBuffer<float> block(channels, kBlock);
    for (juce::int64 start = 0; start < length; start += kBlock)
    {
        // The last block is usually shorter: 352800 samples make 43 full blocks and one of 544.
        const int count = static_cast<int>(std::min<juce::int64>(kBlock, length - start));
        for (int channel = 0; channel < channels; ++channel)
            for (int index = 0; index < count; ++index)
                block.setSample(channel, index, sampleAt(channel, start + index));
        if (!writer->writeFromAudioSampleBuffer(block, 0, count))
            return false;
    }
    return true;
}

/** A one-sample click every intervalSeconds, the first a quarter second in. */
inline SampleAt clicks(double rate, double intervalSeconds)
{
    // Fractions of a sample are dropped, so 60 / 174 seconds becomes 15206 samples. The interval
    // must be at least one sample, as it is a divisor below.
    const auto interval = static_cast<juce::int64>(intervalSeconds * rate);
    const auto first = static_cast<juce::int64>(0.25 * rate);
    return [interval, first](int, juce::int64 index) {
        return index >= first && (index - first) % interval == 0 ? 1.0f : 0.0f;
    };
}

inline SampleAt sine(double rate, double frequency, float level)
{
    return [rate, frequency, level](int, juce::int64 index) {
        return level * static_cast<float>(std::sin(maths::kTwoPi * frequency * static_cast<double>(index) / rate));
    };
}

inline constexpr double kRate = 44100.0;

/** A rock-steady click track at 120 BPM, mono, at 44,100 Hz. */
inline bool writeClickTrack(const juce::File& file, double seconds = 8.0)
{
    // The default eight seconds are 352800 samples, the shortest length the analyser accepts at
    // this rate.
    return writeWav(file, kRate, 1, static_cast<juce::int64>(seconds * kRate), clicks(kRate, 0.5));
}
} // namespace referencefixtures
