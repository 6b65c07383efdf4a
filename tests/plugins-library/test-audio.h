#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace testaudio
{
/** Writes a stereo WAV of `frames` frames at `rate` holding a quiet constant level; with
    32 bits the samples are floats, and `nanFrame` makes one of them NaN. */
inline juce::File writeWav(const juce::File& file, int frames, double rate, int bits = 24,
                           std::optional<int> nanFrame = std::nullopt)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> audio(2, frames);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(audio.getWritePointer(channel), 0.25f, frames);
    if (nanFrame.has_value())
        audio.setSample(1, *nanFrame, std::numeric_limits<float>::quiet_NaN());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(file);
    auto writer = std::unique_ptr<juce::AudioFormatWriter>(
        wav.createWriterFor(stream.get(), rate, 2, bits, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    writer->writeFromAudioSampleBuffer(audio, 0, frames);
    return file;
}
} // namespace testaudio
