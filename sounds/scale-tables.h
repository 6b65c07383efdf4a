#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The eight scales a song can use and two helpers of the melodic content passes.

inline constexpr int kScaleCount = 8;

struct ScaleIntervals
{
    std::array<int, 7> offsets {};
    int degreeCount = 7;
};

/** The scale's name ("Major" ... "Lydian") for 0..7. */
juce::String scaleNameAt(int scaleIndex);

/** The semitone offsets of the scale's degrees above the root and how many there are. */
ScaleIntervals scaleIntervals(int scaleIndex);

/** The index whose name equals the song's scale name exactly; else 1 for minor songs, 0 for major. */
int songScaleIndex(const Arrangement& song);

struct ChordToneSearch
{
    int lowestOctave = 24; // base + lowestOctave .. base + 84 in octaves
    int lowest = 0;        // candidates outside lowest..highest are ignored
    int highest = 127;
    int limit = 99;        // a candidate must be strictly nearer than this
};

/** The tone of the chord on the scale degree (degrees d, d + 2, d + 4) nearest to the pitch;
    the pitch itself when no candidate qualifies. Earlier candidates win ties. */
int nearestChordTone(const Arrangement& song, const ScaleIntervals& scale, int degree, int pitch, const ChordToneSearch& search);

struct NoteGroup
{
    juce::String name;
    std::vector<NoteEvent> notes;
};

struct PhraseLine
{
    std::vector<NoteEvent> notes;
    juce::String name;
    double score = -1.0;
};

/** The one monophonic line among the groups that looks most like a lead melody (empty when none qualifies). */
PhraseLine pickPhraseLine(const std::map<int, NoteGroup>& groups, int ppq);

/** Moves the notes of the "response" melodic parts out of the lead's way, dropping those that fit nowhere. */
void placeResponseNotes(Arrangement& song);
