/*
 * Turns an arrangement into a list of track objects with note times in seconds. A lane with parts
 * gives one object per part, and a lane without parts gives a single object from its own notes, or
 * nothing if it has none. Note times are scaled by one fixed tempo and kept within the song's
 * length.
 */
#include "local-renderer/composition-tracks.h"

#include "local-renderer/take-stems.h"

#include <algorithm>

namespace
{
juce::var noteList(const std::vector<NoteEvent>& notes, double secondsPerTick, double songSeconds)
{
    juce::Array<juce::var> list;
    for (const auto& note : notes)
    {
        const double start = note.start * secondsPerTick;
        // At 120 bpm and 480 ticks per beat, a note at tick 960 lasting 240 runs from 1.0 to 1.25
        // s, or to 1.1 s if the song ends there. A zero or negative length counts as one tick.
        const double end = std::min((note.start + std::max(note.dur, 1)) * secondsPerTick, songSeconds);
        // A note starting before zero is dropped whole, not trimmed.
        if (start < 0.0 || start >= songSeconds || end <= start)
            continue;
        auto* object = new juce::DynamicObject();
        object->setProperty("start", start);
        object->setProperty("end", end);
        object->setProperty("pitch", std::clamp(note.pitch, 0, 127));
        // Velocity 0 would mean note-off in MIDI, so the lowest value is 1.
        object->setProperty("velocity", std::clamp(note.vel, 1, 127));
        list.add(juce::var(object));
    }
    return list;
}

juce::var trackObject(int lane, const juce::String& name, const juce::String& source, const juce::String& role,
                      juce::var notes)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("track", lane);
    object->setProperty("name", name);
    object->setProperty("source", source);
    object->setProperty("role", role);
    object->setProperty("notes", std::move(notes));
    return juce::var(object);
}
} // namespace

juce::var compositionTracks(const Arrangement& song, double songSeconds)
{
    // Raising tempo and resolution to at least 1 avoids a division by zero.
    const double secondsPerTick = 60.0 / std::max(song.bpm, 1) / std::max(song.ppq, 1);
    juce::Array<juce::var> tracks;
    for (int lane = 0; lane < kTrackCount; ++lane)
    {
        const auto& parts = song.trackParts[(size_t) lane];
        const juce::String laneStem = takestems::kLaneStem[(size_t) lane];
        const juce::String laneName = trackLabel(lane);
        if (parts.empty())
        {
            if (!song.tracks[(size_t) lane].notes.empty())
                tracks.add(trackObject(lane, laneName, laneStem, "lead",
                                       noteList(song.tracks[(size_t) lane].notes, secondsPerTick, songSeconds)));
            continue;
        }
        // Once a lane has parts, its own note list is ignored. A part without notes is still
        // listed, so the numbering in the source names has no gaps.
        for (size_t index = 0; index < parts.size(); ++index)
        {
            const auto& part = parts[index];
            // The lane's stem plays through its first part; the others show their notes only.
            const auto source = index == 0 ? laneStem : laneStem + " part " + juce::String((int) index + 1);
            const auto name = part.name.isNotEmpty() ? part.name : laneName;
            const auto role = part.role.isNotEmpty() ? part.role : juce::String("lead");
            tracks.add(trackObject(lane, name, source, role, noteList(part.notes, secondsPerTick, songSeconds)));
        }
    }
    return tracks;
}
