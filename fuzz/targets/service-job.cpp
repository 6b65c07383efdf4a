// The instrument service's render job: job.json and the part's notes.mid, written by the
// studio into a fresh folder (or by anyone who can write there). The input is the job text,
// then the MIDI file from its "MThd" on.
#include "instrument-service/melody-midi.h"
#include "instrument-service/render-job.h"
#include "support/fuzz-files.h"

#include <algorithm>

namespace
{
constexpr int kBlockSize = 512;
constexpr juce::int64 kLongestWalkSamples = 30 * 48000;
constexpr char kMidiStart[] = "MThd";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* end = data + size;
    const auto* midiStart = std::search(data, end, kMidiStart, kMidiStart + 4);
    const auto folder = fuzzfiles::workFolder("job");
    const auto jobFile = fuzzfiles::writeInput(folder.getChildFile("job.json"), data, static_cast<size_t>(midiStart - data));
    const auto notesFile = fuzzfiles::writeInput(folder.getChildFile("notes.mid"), midiStart, static_cast<size_t>(end - midiStart));

    RenderJob job;
    const auto failure = readRenderJob(jobFile, job);
    // Only files of the job's own folder: a path elsewhere names what the fuzzer did not write.
    const auto midiFile = job.midiFile.isAChildOf(folder) ? job.midiFile : notesFile;
    if (!midiFile.existsAsFile())
        return 0;

    juce::MidiMessageSequence melody;
    if (!readMelodyMidi(midiFile, melody))
        return 0;

    // The render walks the notes block by block over the job's length.
    const double rate = failure.isEmpty() ? job.rate : 44100.0;
    const juce::int64 length = std::min(failure.isEmpty() ? job.samples : kLongestWalkSamples, kLongestWalkSamples);
    MelodyCursor cursor(melody, rate);
    juce::MidiBuffer block;
    for (juce::int64 position = 0; position < length; position += kBlockSize)
    {
        block.clear();
        cursor.takeBlock(position, static_cast<int>(std::min<juce::int64>(kBlockSize, length - position)), block);
    }
    return 0;
}
