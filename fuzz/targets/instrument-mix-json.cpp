// A take folder's instrument-mix.json as loading the take applies it: each part's settings are
// found by its key, id or stem, its level and mute flags are read, and a replacement inside the
// take folder is decoded and put in the part's place with the stored instrument, plug-in
// description and plug-in state (which only travel as text: no plug-in is loaded from them).
#include "common/json-values.h"
#include "neural/instrument-mix.h"
#include "neural/neural-result.h"
#include "neural/take-files.h"
#include "support/fuzz-files.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kTakeSamples = 4410;

juce::File takeFolderWithOneReplacement()
{
    const auto folder = fuzzfiles::workFolder("take");
    const auto replacement = folder.getChildFile("instruments").getChildFile("keys.wav");
    replacement.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio(2, kTakeSamples);
    for (int i = 0; i < kTakeSamples; ++i)
        audio.setSample(0, i, 0.25f * std::sin(0.05f * static_cast<float>(i)));
    audio.copyFrom(1, 0, audio, 0, 0, kTakeSamples);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(replacement), kRate, 2, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(audio, 0, kTakeSamples);
    return folder;
}

NeuralResult takeWithParts()
{
    NeuralResult result;
    result.sampleRate = kRate;
    const auto silence = std::make_shared<const juce::AudioBuffer<float>>(2, kTakeSamples);
    result.mix = silence;
    const struct
    {
        int track, part;
        const char* id;
    } parts[] = { { 0, -1, "kick" }, { 4, -1, "bass" }, { 6, 0, "other" }, { 6, 1, "other" }, { 7, 0, "" } };
    for (const auto& p : parts)
    {
        InstrumentPart part;
        part.track = p.track;
        part.part = p.part;
        part.id = p.id;
        part.name = p.id;
        part.audio = silence;
        result.parts.push_back(part);
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto takeFolder = takeFolderWithOneReplacement();
    fuzzfiles::writeInput(takeFolder.getChildFile(instrumentmix::kFileName), data, size);
    const auto settings = instrumentmix::readInstrumentMix(takeFolder);

    auto result = takeWithParts();
    for (size_t index = 0; index < result.parts.size(); ++index)
    {
        const auto entry = instrumentmix::entryFor(settings, result.parts, index);
        const auto replacement = entry["replacement"].isString() ? entry["replacement"].toString() : juce::String();
        auto& part = result.parts[index];
        if (replacement.isNotEmpty())
            if (const auto file = takefiles::fileInsideTakeFolder(takeFolder, replacement); file != juce::File())
                result.replacePartAudio(part.track, part.part, file.getFullPathName(), entry["instrument"].toString(),
                                        entry["pluginXml"].toString(), entry["pluginState"].toString());
        const auto group = instrumentmix::groupFor(settings, part.track);
        part.db = clampDb(entry);
        part.mute = jsonvalues::toBool(entry["mute"]).value_or(false);
        part.groupDb = clampDb(group);
        part.groupMute = jsonvalues::toBool(group["mute"]).value_or(false);
    }
    // And written again, as the next save of the take writes it.
    juce::ignoreUnused(juce::JSON::toString(instrumentmix::writeInstrumentMix(result.parts), false));
    return 0;
}
