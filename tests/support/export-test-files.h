#pragma once

// Reading back what an export wrote: WAV properties and samples, MIDI files.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace exportfiles
{
struct WavContent
{
    double sampleRate = 0.0;
    int channels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> audio;
};

inline std::optional<WavContent> readWav(const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    WavContent content;
    content.sampleRate = reader->sampleRate;
    content.channels = (int) reader->numChannels;
    content.bitsPerSample = (int) reader->bitsPerSample;
    content.audio.setSize(content.channels, (int) reader->lengthInSamples);
    reader->read(&content.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

struct MidiContent
{
    int format = -1;
    juce::MidiFile file;
};

inline std::optional<MidiContent> readMidi(const juce::File& file)
{
    juce::FileInputStream stream(file);
    MidiContent content;
    if (!stream.openedOk() || !content.file.readFrom(stream, true, &content.format))
        return std::nullopt;
    return content;
}

/** A stereo buffer of frames samples holding value on both channels. */
inline juce::AudioBuffer<float> constantStereo(int frames, float value)
{
    juce::AudioBuffer<float> buffer(2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, frames);
    return buffer;
}
/** Every entry of the folder, hidden ones included, sorted: what an export left behind. */
inline juce::StringArray entriesOf(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        names.add(entry.getFileName());
    names.sort(false);
    return names;
}
} // namespace exportfiles
