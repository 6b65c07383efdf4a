#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Small WAV files written by the tests themselves.
namespace wavfixtures
{
struct Tone
{
    double seconds = 0.2;
    double sampleRate = 44100.0;
    double frequency = 220.0;
    float peak = 0.5f;
    int channels = 1;
    int bits = 16;
};

inline bool write(const juce::File& file, const Tone& tone)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    const int length = static_cast<int>(std::llround(tone.seconds * tone.sampleRate));
    juce::AudioBuffer<float> buffer(tone.channels, std::max(length, 1));
    for (int channel = 0; channel < tone.channels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i,
                             tone.peak * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * tone.frequency * i / tone.sampleRate)));
    // A sine sampled at whole samples may miss its crest; put the crest in exactly.
    for (int channel = 0; channel < tone.channels; ++channel)
        buffer.setSample(channel, 0, tone.peak);

    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), tone.sampleRate, static_cast<unsigned int>(tone.channels), tone.bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

/** Pads a file with zero bytes after its last chunk up to exactly the given size. */
inline bool padTo(const juce::File& file, juce::int64 bytes)
{
    const juce::int64 missing = bytes - file.getSize();
    if (missing < 0)
        return false;
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    out.setPosition(file.getSize());
    juce::MemoryBlock zeros(static_cast<size_t>(missing), true);
    return out.write(zeros.getData(), zeros.getSize());
}
} // namespace wavfixtures
