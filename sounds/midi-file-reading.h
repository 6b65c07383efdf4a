#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Reading the producer's MIDI files (grooves, phrases) the same careful way everywhere.

/** Files larger than this are never read. */
inline constexpr juce::int64 kMaxUserMidiFileBytes = 1048576;

/** Every MIDI file (".mid" or ".midi" in any letter case) below folder, found by the bounded
    folder walk (regular files only, no folder entered twice), sorted by full path. */
juce::Array<juce::File> midiFilesBelow(const juce::File& folder);

/** Reads a tick-based Standard MIDI file; false when it is missing, larger than the limit,
    not a regular file, unreadable or timed in SMPTE frames. */
bool readTickMidiFile(const juce::File& file, juce::MidiFile& out, juce::int64 maxBytes = kMaxUserMidiFileBytes);

/** The text of a text meta event (track name, marker, ...) through textdecoding::decode: a
    file may hold any bytes there. */
juce::String metaEventText(const juce::MidiMessage& message);

/** True for a time-signature meta event that does not state 4/4 (a short one counts as not 4/4). */
bool isOtherThanFourFour(const juce::MidiMessage& message);
