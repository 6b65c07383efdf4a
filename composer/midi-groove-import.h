#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Rhythms that the producer keeps as MIDI files: a file is chosen for one instrument, its
// note-on times become a groove of up to eight 4/4 bars, and the groove is tiled over the song.

struct GrooveHit
{
    double beat = 0.0; // quarter notes from the file start, 0 <= beat < 32
    int32_t velocity = 0;
};

struct MidiGroove
{
    std::vector<GrooveHit> hits;
    int32_t bars = 0;
    juce::String path;
};

struct GrooveTick
{
    int32_t tick = 0;
    int32_t velocity = 0;
};

/** Files larger than this are never read. */
inline constexpr juce::int64 kMaxGrooveFileBytes = 1048576;
/** A groove with more hits than this is refused. */
inline constexpr int kMaxGrooveHits = 256;

/** Reads one file into a groove; an unusable file (too large, not a tick-based MIDI file, not
    4/4, a note at beat 32 or later, no hits or too many) gives an empty groove. */
MidiGroove readMidiGroove(const juce::File& file);

/** The first acceptable groove among the MIDI files below the folder whose relative path names
    the hint, tried from index key mod count in path order; empty when none. */
MidiGroove importMidiGroove(const juce::File& folder, const char* hint, uint32_t key);

/** The groove repeated over the song's bars, as ticks before the song end. */
std::vector<GrooveTick> grooveToHits(const Arrangement& song, const MidiGroove& groove);

/** Adds a groove note to a part and its track; starts outside the song and empty tracks are ignored. */
void addGrooveNote(Arrangement& song, TrackId track, int start, int dur, int pitch, int vel, int part);
