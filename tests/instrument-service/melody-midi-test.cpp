/*
 * Checks that readMelodyMidi turns a MIDI file into one sequence timed in seconds, and refuses
 * what it can't read with a false result.
 */
#include "instrument-service/melody-midi.h"

#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(MelodyMidi, refusesAMissingOrBrokenFile)
{
    const auto folder = sandbox::freshFolder("broken-midi");
    juce::MidiMessageSequence melody;
    EXPECT_FALSE(readMelodyMidi(folder.getChildFile("missing.mid"), melody));
    folder.getChildFile("broken.mid").replaceWithText("MThd but not really");
    EXPECT_FALSE(readMelodyMidi(folder.getChildFile("broken.mid"), melody));
}

TEST(MelodyMidi, refusesInputThatIsNotARegularFileOfAtMost16MiB)
{
    const auto folder = sandbox::freshFolder("endless-midi");
    const auto fifo = folder.getChildFile("pipe.mid");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // reader has to reject it without getting stuck.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile("huge.mid");
    {
        juce::FileOutputStream out(huge);
        ASSERT_TRUE(out.openedOk());
        out.write("MThd", 4);
        // With the four bytes already written, the file is 4 bytes over 16 MiB.
        const juce::MemoryBlock zeros(16 * 1024 * 1024, true);
        ASSERT_TRUE(out.write(zeros.getData(), zeros.getSize()));
    }

    juce::MidiMessageSequence melody;
    EXPECT_FALSE(readMelodyMidi(juce::File("/dev/zero"), melody));
    EXPECT_FALSE(readMelodyMidi(fifo, melody));
    EXPECT_FALSE(readMelodyMidi(huge, melody));
}

TEST(MelodyMidi, mergesTracksInSecondsFromTheFilesOwnTempo)
{
    const auto folder = sandbox::freshFolder("tempo-midi");
    juce::MidiMessageSequence first, second;
    first.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 0.0); // 60 BPM
    first.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 960.0);
    second.addEvent(juce::MidiMessage::noteOn(2, 62, (juce::uint8) 100), 480.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote(960);
    file.addTrack(first);
    file.addTrack(second);
    {
        // The inner scope closes the stream, so the data is on disk before it is read.
        juce::FileOutputStream stream(folder.getChildFile("two.mid"));
        ASSERT_TRUE(file.writeTo(stream));
    }

    juce::MidiMessageSequence melody;
    ASSERT_TRUE(readMelodyMidi(folder.getChildFile("two.mid"), melody));
    std::vector<std::pair<int, double>> notes;
    for (const auto* event : melody)
        if (event->message.isNoteOn())
            notes.emplace_back(event->message.getNoteNumber(), event->message.getTimeStamp());
    ASSERT_EQ(notes.size(), 2u);
    // At 960 ticks per quarter and one second per quarter, tick 480 is 0.5 s and tick 960 is 1 s.
    // The second track's note therefore comes first, and the tempo set in the first track governs
    // it too.
    EXPECT_EQ(notes[0].first, 62);
    EXPECT_NEAR(notes[0].second, 0.5, 1.0e-9);
    EXPECT_EQ(notes[1].first, 60);
    EXPECT_NEAR(notes[1].second, 1.0, 1.0e-9);
}
