#pragma once

#include "processor/solo-mutes.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct Arrangement;

/** The stretch of the song one audio block covers. */
struct MidiBlockWindow
{
    double startBeat = 0.0;
    double bpm = 120.0;
    double sampleRate = 44100.0;
    int numSamples = 0;
};

/** The General MIDI note a drum track's note goes out as: KICK always 36, SNARE 38 unless a
    side stick or clap (37, 39), HATS 42 unless a hat or cymbal (42..51), PERC 56 unless a
    percussion note (54..76); FX SAMPLES and the melodic tracks keep their pitch. */
int outgoingMidiNote(int trackId, int pitch);

/** Writes the notes of the audible tracks and parts that start or end inside the block: drum
    tracks on channel 10, the others on channel 1, note-offs in the block where the note ends
    and never before their own note-on. The song loops at its length. */
void writeSongMidi(const Arrangement& song, const bool trackMute[kSongTracks],
                   const bool partMute[kSongTracks][kPartsPerSongTrack], const MidiBlockWindow& window,
                   juce::MidiBuffer& midi);
