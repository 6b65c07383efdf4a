#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

// The notes of a transcription MIDI file from a remote service, read in one pass over the
// bytes: no event list is built and no note looks ahead for its end, so the cost grows with
// the file, not with its square. A file may claim anything, so the read stops at a note and
// an event count, at a time limit and when asked to.
namespace transcriptionmidi
{
struct Note
{
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    int pitch = 0;
    int velocity = 0;
};

struct Track
{
    juce::String name; // the last track-name event's text
    std::vector<Note> notes; // in the order of their starts
};

struct ReadLimits
{
    int mostNotes = 100000;
    int mostEvents = 2000000; // of every kind, in each of the two passes
    double longestMs = 10000.0;
};

enum class Problem
{
    none,
    unreadable,    // not a complete Standard MIDI file with a usable time base
    tooLarge,      // more notes or events than the limits allow
    tooSlow,       // the time limit passed
    stopped,       // shouldStop said so
};

struct Reading
{
    Problem problem = Problem::none;
    std::vector<Track> tracks; // one per track chunk
    /** Of the first tempo event of the last track that holds one; nothing when none does. */
    std::optional<double> tempoSecondsPerQuarter;
};

/** Reads the file's bytes. Notes pair a note-on with the next note-off of its channel and
    pitch (at one time, note-offs come first); a note-on that meets another of its key first
    ends there, and one never ended is dropped. Times follow every tempo event of the file.
    shouldStop (when set) is asked every few thousand events. */
Reading read(const juce::MemoryBlock& bytes, const ReadLimits& limits, const std::function<bool()>& shouldStop);
} // namespace transcriptionmidi
