#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace midifixture
{
/** Writes a one-track MIDI file, replacing any old file; padBytes zero bytes follow the
    MIDI data (to make a file larger than its contents). */
inline void writeTrack(const juce::File& file, const juce::MidiMessageSequence& track, int ticksPerQuarter = 480,
                       int padBytes = 0)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    midi.addTrack(track);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(midi.writeTo(out));
    for (int i = 0; i < padBytes; ++i)
        out.writeByte(0);
}
} // namespace midifixture
