#include "neural/cloud-transcription.h"

#include "common/regular-file.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

juce::var noteObject(const juce::MidiMessage& on, const juce::MidiMessage& off)
{
    auto* note = new juce::DynamicObject();
    note->setProperty("start", on.getTimeStamp());
    note->setProperty("end", off.getTimeStamp());
    note->setProperty("pitch", on.getNoteNumber());
    note->setProperty("velocity", (int) on.getVelocity());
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

double fileTempo(const juce::MidiFile& midi)
{
    double bpm = kDefaultBpm;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack(t))
            if (holder->message.isTempoMetaEvent())
            {
                bpm = 60.0 / holder->message.getTempoSecondsPerQuarterNote();
                break;
            }
    return takeTempo(bpm);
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
    return std::isfinite(bpm) ? juce::jlimit(kSlowestBpm, kFastestBpm, bpm) : kDefaultBpm;
}
} // namespace cloudtranscription

juce::var writeTranscriptionJson(const juce::File& midiFile, const juce::var& stems)
{
    using namespace cloudtranscription;
    const auto bytes = regularfile::readBytes(midiFile, kLargestMidiFileBytes);
    if (! bytes.has_value())
        return {};
    juce::MemoryInputStream input(*bytes, false);
    juce::MidiFile midi;
    if (! midi.readFrom(input, true))
        return {};

    const double bpm = fileTempo(midi);
    midi.convertTimestampTicksToSeconds();

    juce::Array<juce::var> tracks;
    juce::StringArray sources;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence(*midi.getTrack(t));
        sequence.updateMatchedPairs();
        juce::String name;
        juce::Array<juce::var> notes;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& message = sequence.getEventPointer(i)->message;
            if (message.isTrackNameEvent())
                name = message.getTextFromTextMetaEvent();
            const int offIndex = sequence.getIndexOfMatchingKeyUp(i);
            if (message.isNoteOn() && offIndex >= 0)
                notes.add(noteObject(message, sequence.getEventPointer(offIndex)->message));
        }
        if (notes.isEmpty())
            continue;
        const auto place = placeForTrackName(name);
        tracks.add(trackObject(place.track, name, place.source, place.role, std::move(notes)));
        sources.addIfNotAlreadyThere(place.source);
    }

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
    return juce::var(transcription);
}
