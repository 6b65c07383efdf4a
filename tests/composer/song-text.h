/*
 * Writes an Arrangement out as text in a fixed order and checks that its note lists agree with one
 * another. songText goes from the song's own fields to the melodic parts and then to each track
 * with its parts, using partText and noteLine for the repeated pieces. invariantFault walks the
 * same tracks, stops at the first problem and returns a message saying where it is. Neither
 * changes the song.
 */
#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <map>
#include <tuple>

// The whole song as compact text (for exact comparisons and golden files) and the song model's
// invariants as one check.
namespace songtext
{
// Rounding to four decimals hides tiny float differences: 0.90001 and 0.9 both become 0.9000. A
// value too long for the buffer is cut short and cannot overrun it.
inline juce::String fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

// Any negative slide prints as a dash, while a slide of 0 prints as 0.0000, so the two stay
// distinct.
inline juce::String noteLine(const NoteEvent& note)
{
    return juce::String(note.start) + " " + juce::String(note.dur) + " " + juce::String(note.pitch) + " "
           + juce::String(note.vel) + " " + juce::String(note.ch) + " "
           + (note.slide < 0.0f ? juce::String("-") : fixed(note.slide)) + " " + fixed(note.gain) + " "
           + note.patchId + "\n";
}

// The heading line carries the note count, so a missing note shows there as well as in the lines
// below it.
inline juce::String partText(const juce::String& heading, const PatternPart& part)
{
    juce::String text;
    text << heading << " inst=" << part.instId << " name=" << part.name << " role=" << part.role
         << " layerRole=" << part.layerRole << " family=" << part.family << " label=" << part.label
         << " gain=" << fixed(part.gain) << " density=" << fixed(part.density) << " register=" << part.registerShift
         << " colour=" << juce::String::toHexString(static_cast<juce::int64>(part.colour))
         << " notes=" << static_cast<int>(part.notes.size()) << "\n";
    for (const auto& note : part.notes)
        text << noteLine(note);
    return text;
}

inline juce::String songText(const Arrangement& song)
{
    juce::String text;
    // Labels, order and spacing are all part of the compared text, so changing any of them alters
    // the output for every song.
    text << "bpm=" << song.bpm << " bars=" << song.bars << " ppq=" << song.ppq << " root=" << song.rootNote
         << " minor=" << (song.isMinor ? 1 : 0) << " seed=" << song.seed << " uses808=" << (song.uses808 ? 1 : 0)
         << " ai=" << (song.aiAssisted ? 1 : 0) << " degrees=" << song.degrees[0] << "," << song.degrees[1] << ","
         << song.degrees[2] << "," << song.degrees[3] << "\n";
    text << "scale=" << song.scaleName << "\nfamily=" << song.family << "\nprogression=" << song.progressionName
         << "\nsummary=" << song.styleSummary << "\nreference=" << song.matchedReference
         << "\nchart=" << song.chartSummary << "\nkit=" << song.kitId << "|" << song.kitName << "|" << song.kitEra
         << "\n808=" << song.eight08PatchId << "|" << song.eight08PatchName << "\nbass=" << song.bassPatchId << "|"
         << song.bassPatchName << "\nmelody=" << song.melodyPatchId << "|" << song.melodyPatchName
         << "\nsound=" << song.soundSummary << "\n";
    // These parts come from a list of their own, apart from the track parts below, so a difference
    // in just one of the lists still shows.
    for (size_t j = 0; j < song.melodicParts.size(); ++j)
        text << partText("melodicPart " + juce::String(static_cast<int>(j)), song.melodicParts[j]);
    // One index serves both tracks and trackParts, so trackParts needs at least as many entries.
    for (size_t i = 0; i < song.tracks.size(); ++i)
    {
        const auto& track = song.tracks[i];
        text << "track " << trackIndex(track.id) << " " << track.name << " notes=" << static_cast<int>(track.notes.size())
             << "\n";
        for (const auto& note : track.notes)
            text << noteLine(note);
        for (size_t j = 0; j < song.trackParts[i].size(); ++j)
            text << partText("part " + juce::String(static_cast<int>(i)) + "/" + juce::String(static_cast<int>(j)),
                             song.trackParts[i][j]);
    }
    return text;
}

// Equal starts are allowed, so the notes of a chord pass in any order. An empty list or a single
// note counts as sorted.
inline bool startsAreSorted(const std::vector<NoteEvent>& notes)
{
    for (size_t i = 1; i < notes.size(); ++i)
        if (notes[i].start < notes[i - 1].start)
            return false;
    return true;
}

// Start and velocity are left out: the drum humaniser moves only the track's copy of a note.
using NoteKey = std::tuple<int, int, int, juce::String>;

// Different notes can share a key, for example the same drum hit repeated along a bar, so the keys
// have to be counted and not just collected.
inline NoteKey keyOf(const NoteEvent& note)
{
    return { note.ch, note.pitch, note.dur, note.patchId };
}

/** The first broken invariant of a composed song, empty when it has none. */
inline juce::String invariantFault(const Arrangement& song)
{
    const int end = song.endTick();
    // Without bars or ticks there is no range to test notes against, so this is reported first.
    if (song.bars < 1 || song.ppq < 1)
        return "empty song length";
    for (int i = 0; i < kTrackCount; ++i)
    {
        const auto& track = song.tracks[static_cast<size_t>(i)];
        const juce::String where = "track " + juce::String(i);
        // Tracks are looked up by the index of their id, so each one has to sit in its own slot.
        if (trackIndex(track.id) != i)
            return where + " has id " + juce::String(trackIndex(track.id));
        // The MELODY track keeps its notes part after part, as its generator wrote them.
        const bool inStartOrder = i != trackIndex(TrackId::Melody);
        if (inStartOrder && !startsAreSorted(track.notes))
            return where + " notes out of order";
        // Counts the track's notes by key, and each part note then claims one. If a key occurs
        // twice in the track and three times in the parts, the count goes 2, 1, 0, -1 and the
        // third claim is reported. The map is shared by all parts of the track, so two parts
        // cannot claim the same note. Track notes that no part claims are not a fault.
        std::map<NoteKey, int> unclaimed;
        for (const auto& note : track.notes)
        {
            // Only the start has to lie before the end of the song; a note may ring on past it.
            if (note.start < 0 || note.start >= end || note.dur < 1)
                return where + " note outside the song at " + juce::String(note.start);
            // Velocity 0 is excluded because MIDI reads a note-on with velocity 0 as a note-off.
            if (note.vel < 1 || note.vel > 127 || note.pitch < 0 || note.pitch > 127)
                return where + " note with velocity " + juce::String(note.vel) + " pitch " + juce::String(note.pitch);
            ++unclaimed[keyOf(note)];
        }
        const auto& parts = song.trackParts[static_cast<size_t>(i)];
        for (size_t j = 0; j < parts.size(); ++j)
        {
            if (inStartOrder && !startsAreSorted(parts[j].notes))
                return where + " part " + juce::String(static_cast<int>(j)) + " notes out of order";
            for (const auto& note : parts[j].notes)
                if (--unclaimed[keyOf(note)] < 0)
                    return where + " part " + juce::String(static_cast<int>(j)) + " note at "
                           + juce::String(note.start) + " missing from its track";
        }
    }
    return {};
}
} // namespace songtext
