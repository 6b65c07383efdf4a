/*
 * Turns a part's notes and a render job into the files the instrument service reads, and later
 * reads back what the service left. The notes become an in-memory MIDI file that is written out
 * whole, the job becomes a JSON object, and the command line hands the service the path of that
 * JSON. Once the child has ended, the job folder is judged first and the way the process ended
 * second. Nothing is remembered between calls; the job folder carries all the state.
 */
#include "plugins/render-job-files.h"

#include "common/guarded-json.h"
#include "common/guarded-xml.h"
#include "common/json-values.h"
#include "neural/take-files.h"

#include <array>
#include <cmath>

namespace renderjob
{
namespace
{
constexpr int kMidiBufferBytes = 32768;
constexpr int kDrumChannel = 10;
constexpr int kMelodicChannel = 1;
constexpr int kLastDrumTrack = 3;
constexpr int kTrackNameMetaType = 3;
constexpr const char* kTrackNameSuffix = " - estimated notes";
constexpr double kMicrosecondsPerMinute = 60000000.0;
constexpr int kBuiltInSlotCount = 18;

// Slots 2 and 3 hold sounds the composer plays itself and are not offered.
constexpr std::array<const char*, kBuiltInSlotCount> kBuiltInNames {
    "Natural piano", "Nylon guitar", "", "", "Studio grand", "Steel guitar", "Clean electric guitar",
    "Surge lead", "Fifths lead", "Choir pad", "Sweep pad", "FM electric piano", "Kalimba", "Finger bass",
    "Synth strings", "Distorted guitar", "Drawbar organ", "Tenor sax",
};
} // namespace

juce::int64 composedSampleCount(int bars, int bpm)
{
    // Guards the division below: without a positive tempo there is no length, so the answer is 0
    // frames.
    if (bpm <= 0)
        return 0;
    // Rounds up so that the last fraction of a frame is kept: 1 bar at 130 bpm is 81,415.38 frames
    // and gives 81,416.
    return static_cast<juce::int64>(
        std::ceil(static_cast<double>(bars) * kBeatsPerBar * 60.0 / bpm * kComposedSampleRate));
}

juce::String builtInInstrumentName(int slot)
{
    // Slots 2 and 3 give the same empty name as an index outside 0..17, so an empty name covers
    // both cases.
    return juce::isPositiveAndBelow(slot, kBuiltInSlotCount) ? juce::String(kBuiltInNames[static_cast<size_t>(slot)])
                                                             : juce::String();
}

juce::MemoryBlock notesMidi(const PartNotes& part)
{
    juce::MidiMessageSequence sequence;
    // At least 1, because the tempo event divides by it. The event holds microseconds per quarter
    // note: 120 bpm gives 500,000.
    const int bpm = juce::jmax(1, part.bpm);
    sequence.addEvent(juce::MidiMessage::tempoMetaEvent(static_cast<int>(std::lround(kMicrosecondsPerMinute / bpm))), 0.0);
    sequence.addEvent(juce::MidiMessage::textMetaEvent(kTrackNameMetaType, part.name + kTrackNameSuffix), 0.0);

    // Tracks 0 to 3 are drums; a negative track falls through to the melodic channel.
    const int channel = part.track >= 0 && part.track <= kLastDrumTrack ? kDrumChannel : kMelodicChannel;
    for (const auto& note : part.notes)
    {
        // The pitch keeps its low seven bits, so 130 would become 2, whereas the velocity is
        // capped, so 200 becomes 127.
        const int key = note.pitch & 127;
        const auto velocity = static_cast<juce::uint8>(juce::jmin(note.vel & 0xFF, 127));
        sequence.addEvent(juce::MidiMessage::noteOn(channel, key, velocity), note.start);
        sequence.addEvent(juce::MidiMessage::noteOff(channel, key, static_cast<juce::uint8>(0)),
                          static_cast<double>(note.start) + note.dur);
    }
    // Pairs each note-on with its note-off; where a key is struck again while still sounding, this
    // ends the first note at the second one's start.
    sequence.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote(part.ticksPerQuarter);
    file.addTrack(sequence);
    juce::MemoryOutputStream bytes;
    file.writeTo(bytes, 0);
    return bytes.getMemoryBlock();
}

bool writeNotesMidi(const juce::File& file, const PartNotes& part)
{
    const auto bytes = notesMidi(part);
    // The stream opens an existing file at its end, so it has to be rewound and truncated or old
    // bytes would stay in the file.
    juce::FileOutputStream stream(file, kMidiBufferBytes);
    if (!stream.openedOk() || !stream.setPosition(0) || !stream.truncate().wasOk())
        return false;
    if (!stream.write(bytes.getData(), bytes.getSize()))
        return false;
    // The buffer may hold back a write error until it is flushed, so the status is read only
    // afterwards.
    stream.flush();
    return stream.getStatus().wasOk();
}

juce::var jobObject(const InstrumentRenderJob& job)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("output", job.output.getFullPathName());
    object->setProperty("midi", job.midi.getFullPathName());
    object->setProperty("rate", job.rate);
    object->setProperty("samples", job.samples);
    object->setProperty("bpm", job.bpm);
    object->setProperty("font", job.font);
    object->setProperty("pluginXml", job.pluginXml);
    if (job.pluginState.has_value())
        object->setProperty("pluginState", *job.pluginState);
    // The var counts references and becomes the owner; the unique_ptr must let go or the object
    // would be deleted twice.
    return juce::var(object.release());
}

bool writeJob(const juce::File& file, const InstrumentRenderJob& job)
{
    return takefiles::writeObject(file, jobObject(job));
}

double readJobTempo(const juce::File& jobFile)
{
    return jsonvalues::toDouble(takefiles::readObject(jobFile)["bpm"], 0.0);
}

juce::String descriptionXmlText(const juce::PluginDescription& description)
{
    return description.createXml()->toString();
}

std::optional<juce::String> carriedPluginState(const juce::String& storedPluginXml, const juce::String& storedState,
                                               const juce::PluginDescription& chosen)
{
    const auto element = guardedxml::parse(storedPluginXml);
    juce::PluginDescription stored;
    // The null test comes first because loadFromXml needs the element. Text that does not parse,
    // or that describes another plug-in, yields nothing, so a state is not carried over to a
    // different plug-in.
    if (element == nullptr || !stored.loadFromXml(*element) || !stored.isDuplicateOf(chosen))
        return std::nullopt;
    return storedState;
}

juce::StringArray renderCommandLine(const juce::File& service, const juce::File& jobFile)
{
    return { service.getFullPathName(), kRenderCommand, jobFile.getFullPathName() };
}

JobOutcome readOutcome(const juce::File& jobFolder, const ChildEnding& ending)
{
    // The done file decides alone: a service that crashes after writing it still counts as
    // rendered.
    if (jobFolder.getChildFile(kDoneFile).existsAsFile())
        return { JobOutcome::Kind::rendered, {} };

    const auto errorFile = jobFolder.getChildFile(kErrorFile);
    if (!errorFile.existsAsFile())
    {
        // Both conditions are needed, since a killed child may carry the default exit code 0 and
        // must not pass for a cancel.
        if (!ending.signalled && ending.exitCode == 0)
            return { JobOutcome::Kind::cancelled, {} };
        return { JobOutcome::Kind::failed, kCouldNotFinishMessage };
    }

    // A missing or empty "error" value falls back to the general message, so a failure always has
    // text to show.
    const auto error = guardedjson::readFile(errorFile)["error"];
    const auto text = error.isVoid() ? juce::String() : error.toString();
    return { JobOutcome::Kind::failed, text.isNotEmpty() ? text : juce::String(kCouldNotFinishMessage) };
}
} // namespace renderjob
