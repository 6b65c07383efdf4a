/*
 * Turns a MIDI file and a map of stem paths into one transcription object. Data runs one way: a
 * size-limited read, the MIDI parse, one object per track that has notes, empty tracks for stems
 * still unaccounted for, and last the root object with tempo and paths. Two tables steer it, one
 * from words in track names to lanes, the other from stem names to lanes. A failure gives a void
 * object and one status sentence, so test the object before use. Nothing is kept between calls.
 */
#include "neural/cloud-transcription.h"

#include "common/regular-file.h"


#include <cmath>

namespace cloudtranscription
{
namespace
{
constexpr juce::int64 kLargestMidiFileBytes = 16 * 1024 * 1024;
constexpr double kDefaultBpm = 120.0;

struct NamedPlace
{
    std::initializer_list<const char*> words;
    TrackPlace place;
};

// Rows are tried from top to bottom, so their order settles names that fit several: "808 Kick"
// goes to lane 0 because the kick row precedes the one with "808", and "Bass Guitar" goes to lane
// 5, not to the guitar row.
const NamedPlace kPlaces[] = {
    { { "kick" }, { 0, "kick", "drums" } },
    { { "snare", "clap" }, { 1, "snare", "drums" } },
    { { "hat" }, { 2, "hats", "drums" } },
    { { "bass", "808" }, { 5, "bass", "bass" } },
    { { "piano" }, { 6, "piano", "keys" } },
    { { "guitar" }, { 6, "guitar", "guitar" } },
    { { "residual", "vocal" }, { 6, "vocals", "counter" } },
};

struct StemTrack
{
    const char* name;
    int track;
};

const StemTrack kStemTracks[] = { { "kick", 0 }, { "snare", 1 }, { "hats", 2 }, { "bass", 5 },
                                  { "piano", 6 }, { "guitar", 6 }, { "other", 6 }, { "vocals", 6 } };

juce::var noteObject(const transcriptionmidi::Note& played)
{
    // The var takes a counted reference to the raw object, so nothing here has to delete it.
    auto* note = new juce::DynamicObject();
    note->setProperty("start", played.startSeconds);
    note->setProperty("end", played.endSeconds);
    note->setProperty("pitch", played.pitch);
    note->setProperty("velocity", played.velocity);
    return juce::var(note);
}

juce::var trackObject(int track, const juce::String& name, const juce::String& source, const juce::String& role,
                      juce::Array<juce::var> notes)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("track", track);
    object->setProperty("name", name);
    object->setProperty("source", source);
    object->setProperty("role", role);
    object->setProperty("notes", std::move(notes));
    return juce::var(object);
}

juce::String problemText(transcriptionmidi::Problem problem, const transcriptionmidi::ReadLimits& limits)
{
    using transcriptionmidi::Problem;
    switch (problem)
    {
        case Problem::tooLarge:
            return "The cloud MIDI is too large to edit (over " + juce::String(limits.mostNotes) + " notes).";
        case Problem::tooSlow:
            return "The cloud MIDI took too long to read.";
        case Problem::stopped:
            return "Cloud job retained. Use RECOVER to resume.";
        // The caller asks for a text only after a failure, so none is listed just to complete the
        // switch.
        case Problem::unreadable:
        case Problem::none:
            break;
    }
    return "MIDI could not be read. Use RECOVER to retry.";
}
} // namespace

TrackPlace placeForTrackName(const juce::String& name)
{
    const auto lower = name.toLowerCase();
    for (const auto& row : kPlaces)
        for (const auto* word : row.words)
            if (lower.contains(word))
                return row.place;
    return {};
}

double takeTempo(double bpm)
{
    // The finite test must come first: 60 / 0 is infinite and becomes 120, where the range alone
    // would make it 240. Finite values are held to the range, so 0.2 seconds per quarter gives 300
    // and is cut to 240.
    return std::isfinite(bpm) ? juce::jlimit(kSlowestBpm, kFastestBpm, bpm) : kDefaultBpm;
}
} // namespace cloudtranscription

TranscriptionFromMidi transcriptionFromMidi(const juce::File& midiFile, const juce::var& stems,
                                            const transcriptionmidi::ReadLimits& limits,
                                            const std::function<bool()>& shouldStop)
{
    using namespace cloudtranscription;
    const auto bytes = regularfile::readBytes(midiFile, kLargestMidiFileBytes);
    if (! bytes.has_value())
        return { {}, problemText(transcriptionmidi::Problem::unreadable, limits) };
    const auto reading = transcriptionmidi::read(*bytes, limits, shouldStop);
    if (reading.problem != transcriptionmidi::Problem::none)
        return { {}, problemText(reading.problem, limits) };

    // A tempo of zero seconds per quarter is no tempo: it reads as 120.
    const double bpm = takeTempo(reading.tempoSecondsPerQuarter ? 60.0 / *reading.tempoSecondsPerQuarter : kDefaultBpm);

    juce::Array<juce::var> tracks;
    juce::StringArray sources;
    for (const auto& track : reading.tracks)
    {
        // Skipping comes before the source is recorded, so a silent "Bass" track does not stop the
        // bass stem from getting its empty track below.
        if (track.notes.empty())
            continue;
        juce::Array<juce::var> notes;
        notes.ensureStorageAllocated((int) track.notes.size());
        for (const auto& note : track.notes)
            notes.add(noteObject(note));
        const auto place = placeForTrackName(track.name);
        tracks.add(trackObject(place.track, track.name, place.source, place.role, std::move(notes)));
        // This collects stem names, not track names: a track called "808" records "bass", which
        // keeps the bass stem from being added again by the next loop.
        sources.addIfNotAlreadyThere(place.source);
    }

    // An absent name reads as empty text, so stems may lack entries or be void. Piano, guitar,
    // other and vocals share lane 6, which can therefore receive several tracks.
    for (const auto& stem : kStemTracks)
        if (stems[stem.name].toString().isNotEmpty() && ! sources.contains(stem.name))
            tracks.add(trackObject(stem.track, stem.name, stem.name,
                                   juce::String(stem.name) == "vocals" ? "counter" : "lead", {}));

    auto* transcription = new juce::DynamicObject();
    transcription->setProperty("success", true);
    transcription->setProperty("estimated", true);
    transcription->setProperty("bpm", bpm);
    transcription->setProperty("tracks", std::move(tracks));
    transcription->setProperty("stems", stems);
    transcription->setProperty("midi", midiFile.getFullPathName());
    return { juce::var(transcription), {} };
}

juce::var writeTranscriptionJson(const juce::File& midiFile, const juce::var& stems)
{
    // The reason for a failure is dropped here; the caller sees only a void object.
    return transcriptionFromMidi(midiFile, stems, {}, {}).transcription;
}
