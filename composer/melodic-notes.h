#pragma once

#include "song/arrangement.h"

#include <array>
#include <cstdint>
#include <vector>

// How the melodic layers write their notes: every note goes to its part and to the MELODY
// track, so the song model's rule that a part's notes are also in its track always holds.

/** Where one melodic part writes: the part list, the MELODY track, the part's index, the
    song's generator state and the timing of the song. */
struct MelodicWriter
{
    std::vector<PatternPart>& parts;
    TrackPattern& track;
    int partIndex = 0;
    uint64_t& rngState;
    int ppq = kTicksPerQuarter;
    float swing = 0.0f;

    /** A sixteenth note in ticks. */
    int step() const { return ppq / 4; }
    PatternPart& part() const { return parts[static_cast<size_t>(partIndex)]; }
};

/** The tick of an absolute sixteenth step; odd steps are delayed by
    round(swingShare * 0.46 * step), halves away from zero. */
int swungStepOnset(int absoluteStep, int stepTicks, double swingShare);

/** A note of the part: its channel, patch and gain, no glide; duration at least 1, pitch and
    velocity clamped to MIDI values. */
NoteEvent melodicPartNote(const PatternPart& part, int partIndex, int start, int duration, int pitch, int velocity);

/** Appends the note to the track and to the part; the velocity is scaled by the part's gain. */
void addMelodicNote(std::vector<PatternPart>& parts, TrackPattern& track, int partIndex, int start, int duration,
                    int pitch, int velocity);

/** Appends the note to the song's part and to the track when it starts inside the song,
    shortened to the song end; the velocity is kept as given. */
void addMelodicNoteBounded(Arrangement& song, TrackPattern& track, int partIndex, int start, int duration, int pitch,
                           int velocity);

/** Removes every note that starts at or after the song's end from the melodic parts, the
    MELODY part list and the MELODY track, keeping the order of the rest. */
void dropMelodicNotesPastTheSongEnd(Arrangement& song, TrackPattern& track);

/** The chord tone (scale degrees chordDegree, +2, +4) within 60..81 nearest to the target;
    the lower one on a tie, 60 when none fits. */
int nearestChordTone(int rootNote, int scaleIndex, int target, int chordDegree);

using StrumChord = std::array<int, 3>;

/** A quick strum of 2 or 3 chord tones at step k of bar b, m steps long, looser without the
    dark pocket. */
void strumBoomBapChord(MelodicWriter& writer, int bar, bool darkPocket, int stepInBar, const StrumChord& chord,
                       int noteCount, int velocity, int lengthSteps);
void strumHipHopChord(MelodicWriter& writer, int bar, int stepInBar, const StrumChord& chord, int noteCount,
                      int velocity, int lengthSteps);
void strumPianoChord(MelodicWriter& writer, int bar, int stepInBar, const StrumChord& chord, int noteCount,
                     int velocity, int lengthSteps);
