#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The part's notes: a standard MIDI file (a regular file of at most 16 MiB), read once, with
// time stamps in seconds and all tracks merged into one sorted sequence.
bool readMelodyMidi(const juce::File& file, juce::MidiMessageSequence& melody);

/** Walks the melody block by block: every event not yet taken whose time (seconds × rate,
    rounded) falls before the block's end goes into the block's buffer at its offset from
    the block start (0 for an earlier time). Notes, controllers and pitch wheel are moved to
    channel 1; every other event is dropped. */
class MelodyCursor
{
public:
    MelodyCursor(const juce::MidiMessageSequence& melody, double sampleRate);

    void takeBlock(juce::int64 blockStart, int blockLength, juce::MidiBuffer& block);

private:
    const juce::MidiMessageSequence& melody;
    double sampleRate;
    int nextEvent = 0;
};
