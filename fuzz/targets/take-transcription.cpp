// A take folder's transcription.json as loading the take reads it: the take record it joins
// becomes the take's arrangement (tempo, key, tracks and notes), and every lane looks up its
// stem file through it. Stem files are looked for inside the take folder only.
#include "neural/lane-stems.h"
#include "neural/take-arrangement.h"
#include "neural/take-files.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto takeFolder = fuzzfiles::workFolder("take");
    static const bool stemsPresent = [&takeFolder]
    {
        for (const char* name : { "drums.wav", "bass.wav", "other.wav", "kick.wav" })
            takeFolder.getChildFile("cloud-tracks").getChildFile(name).create();
        return true;
    }();
    juce::ignoreUnused(stemsPresent);

    const auto file = fuzzfiles::writeInput(takeFolder.getChildFile(takefiles::kTranscriptionFile), data, size);
    auto* record = new juce::DynamicObject();
    const juce::var takeRecord(record);
    auto* render = new juce::DynamicObject();
    render->setProperty("path", takeFolder.getChildFile("AI Beat.wav").getFullPathName());
    render->setProperty("bpm", 140);
    record->setProperty("render", juce::var(render));
    record->setProperty("transcription", takefiles::readObject(file));
    record->setProperty("seconds", 30.0);
    record->setProperty("estimatedKey", "A minor");

    const auto song = arrangementFromNeuralTake(takeRecord);
    for (int lane = 0; lane < kTrackCount; ++lane)
    {
        const auto parts = static_cast<int>(song.parts(static_cast<TrackId>(lane)).size());
        for (int part = -1; part < juce::jmin(parts, 8); ++part)
            juce::ignoreUnused(stemFileForLane(takeRecord, song, lane, part, takeFolder));
    }
    return 0;
}
