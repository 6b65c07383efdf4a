// The MIDI file a cloud transcription job sends back, read as the cloud client reads it into
// the take's transcription.json: with the studio's own limits and its stems beside it, or with
// tight limits and a cancel that comes after a few checks, so the reader's stops are reached
// too. The first byte picks the way; the rest is the file.
#include "neural/cloud-transcription.h"
#include "neural/transcription-midi.h"
#include "support/fuzz-files.h"

namespace
{
juce::var stemsObject(const juce::File& folder)
{
    auto* stems = new juce::DynamicObject();
    for (const char* name : { "drums", "bass", "vocals", "other" })
        stems->setProperty(name, folder.getChildFile(juce::String(name) + ".wav").getFullPathName());
    return juce::var(stems);
}

void readWithStandardLimits(const uint8_t* data, size_t size)
{
    const auto folder = fuzzfiles::workFolder("cloud-job");
    const auto file = fuzzfiles::writeInput(folder.getChildFile("transcription.mid"), data, size);
    const auto outcome = transcriptionFromMidi(file, stemsObject(folder), {}, {});
    if (outcome.transcription.isObject())
        juce::ignoreUnused(juce::JSON::toString(outcome.transcription, true));
}

void readWithTightLimits(const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes(data, size);
    transcriptionmidi::ReadLimits limits;
    limits.mostNotes = 16;
    limits.mostEvents = 256;
    int checks = 0;
    juce::ignoreUnused(transcriptionmidi::read(bytes, limits, [&checks] { return ++checks > 2; }));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::readWithPickedReader(data, size, { readWithStandardLimits, readWithTightLimits });
    return 0;
}
