#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <array>

// The KEY selector's rules: the twelve tonics, what a neural take's key reads as, a composed
// song moved to another tonic, and the job that moves a neural take's key or tempo. Pure.
namespace keyedit
{
inline constexpr std::array<const char*, 12> kKeyNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

/** The tempo range a user may ask a take to move to (the tempo slider's range). */
inline constexpr int kSlowestEditBpm = 60;
inline constexpr int kFastestEditBpm = 200;

/** The index of the key text's tonic (the text before its first space) among kKeyNames; -1 for none. */
int tonicIndex(const juce::String& keyText);

/** A shift folded into -6..+6 by whole octaves. */
int foldSemitones(int semitones);

struct KeyDisplay
{
    juce::String text;
    juce::String tooltip;
};

/** What the selector shows for a neural take, from its take record. */
KeyDisplay takeKeyDisplay(const juce::var& takeInfo);

/** Moves the song to the tonic newRoot (0..11) by newRoot - rootNote semitones, without
    folding: the pitched tracks, their parts (which lose their rendered instruments), the
    melodic parts, and the FX SAMPLES risers (whose parts keep theirs). Drums stay put;
    pitches stay within 0..127. */
void transposeSong(Arrangement& song, int newRoot);

/** The take's own tempo, as its song model holds it. */
int takeTempo(const juce::var& takeInfo);

/** What a key and/or tempo change of a neural take amounts to. */
struct KeyTempoEdit
{
    enum class Outcome
    {
        start,
        unchanged,  // the take already has this key and tempo
        keyUnknown, // a key change was asked of a take whose key is unknown
    };
    Outcome outcome = Outcome::start;
    int bpm = 120;
    int semitones = 0;
    juce::String key;
    juce::String basis;
};

/** The edit of the take towards bpm and the tonic keyIndex (-1 keeps the key). A requested
    tempo lies in the edit range; the take's own tempo is kept as it is. */
KeyTempoEdit planKeyTempoEdit(const juce::var& takeInfo, int bpm, int keyIndex);

/** edit-job.json for a started edit of the take in takeFolder. */
juce::var editJobObject(const KeyTempoEdit& edit, const juce::var& takeInfo, const juce::String& takeFolder,
                        const juce::String& exportName);
} // namespace keyedit
