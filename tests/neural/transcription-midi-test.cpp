/*
 * Checks the MIDI reader that turns a cloud service's file into named tracks of timed notes, and
 * the step above it that turns a refused file into a message. Files of chance are read both by the
 * reader and by JUCE's own pairing, and the two results must agree note by note. Files built from
 * raw bytes cover what JUCE would not write: running status by the megabyte, bytes out of range,
 * damaged headers and frame-based time. Those raw files hold no tempo event, so MIDI's default of
 * half a second per quarter applies and one of their 480 ticks lasts 0.5 / 480 s.
 */
#include "neural/cloud-transcription.h"
#include "neural/transcription-midi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

namespace
{
juce::MemoryBlock fileBytes(const juce::MidiFile& midi)
{
    juce::MemoryOutputStream out;
    midi.writeTo(out);
    return out.getMemoryBlock();
}

/** A file of one track of these bytes, 480 ticks to the quarter. */
juce::MemoryBlock fileOfTrack(const juce::MemoryBlock& track)
{
    juce::MemoryOutputStream file;
    // The header fills bytes 0 to 13: the tag, a length of 6, format 0, one track, and the time
    // base in bytes 12 and 13. The test of damaged files overwrites those last two bytes, so this
    // layout has to stay as it is.
    file.write("MThd", 4);
    file.writeIntBigEndian(6);
    file.writeShortBigEndian(0);
    file.writeShortBigEndian(1);
    file.writeShortBigEndian(480);
    file.write("MTrk", 4);
    // The length is taken from the data, and no end-of-track event is added. A reader must
    // therefore accept a track that simply ends where its length says.
    file.writeIntBigEndian((int) track.getSize());
    file.write(track.getData(), track.getSize());
    return file.getMemoryBlock();
}

/** One track of `count` note-ons two ticks apart (each ended a tick later when `ended`), in
    raw bytes with running status: the compact form a service may send by the megabyte. */
juce::MemoryBlock manyNotes(int count, bool ended)
{
    juce::MemoryOutputStream track;
    track.writeByte(0);
    // The only status byte in the track. The later events start straight with the key, as running
    // status allows, and that includes the releases, which is why they are note-ons of velocity 0.
    track.writeByte((char) 0x90);
    for (int i = 0; i < count; ++i)
    {
        // Keeps strikes two ticks apart in both forms. An ended note has already used one tick for
        // its release, so one more is enough; an open note needs both.
        if (i > 0)
            track.writeByte(ended ? 1 : 2);
        // Keys run from 36 to 83 and then start over, so a key comes back only after 48 notes, 96
        // ticks later. Ended notes therefore do not overlap.
        track.writeByte((char) (36 + i % 48));
        track.writeByte(100);
        if (ended)
        {
            track.writeByte(1);
            track.writeByte((char) (36 + i % 48));
            track.writeByte(0); // a note-on of velocity 0 ends it
        }
    }
    return fileOfTrack(track.getMemoryBlock());
}

/** A file of one track of these raw events. */
juce::MemoryBlock fileOfTrack(std::initializer_list<int> events)
{
    juce::MemoryOutputStream track;
    // The values are ints so that status bytes above 127 can be written plainly in the tests; each
    // is cut to one byte. A delta time given this way must stay below 128 to fit its single byte.
    for (const int byte : events)
        track.writeByte((char) byte);
    return fileOfTrack(track.getMemoryBlock());
}

/** A small file of chance: a conductor track of tempo changes, then two tracks of strikes,
    releases and strikes of velocity 0 on few keys, so notes overlap, restrike and stay open. */
juce::MidiFile chanceFile(unsigned seed)
{
    // The generator's numbers are fixed by the C++ standard for a given seed, but the
    // distribution's are not, so another standard library may build other files. The test
    // therefore compares two readers and stores no expected notes.
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(pick(96, 960));
    juce::MidiMessageSequence conductor;
    double tick = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        // From 200000 to 1500000 microseconds a quarter, which is 300 down to 40 beats a minute.
        // One step in four adds no time, so two tempo changes can fall on the same tick and the
        // later one must win.
        conductor.addEvent(juce::MidiMessage::tempoMetaEvent(pick(200000, 1500000)), tick);
        tick += pick(0, 3) == 0 ? 0 : pick(1, 4000);
    }
    midi.addTrack(conductor);
    for (int t = 0; t < 2; ++t)
    {
        juce::MidiMessageSequence notes;
        notes.addEvent(juce::MidiMessage::textMetaEvent(3, t == 0 ? "Kick" : "Melody"), 0.0);
        // Back to zero, so that both note tracks run alongside the tempo changes and not after one
        // another.
        tick = 0.0;
        for (int i = 0; i < 400; ++i)
        {
            // Two channels and three keys give six places for 400 events, which makes restrikes
            // and stray releases common. The same key on the other channel must count as a
            // different note.
            const int channel = pick(1, 2);
            const int pitch = 60 + pick(0, 2);
            const int kind = pick(0, 2);
            if (kind == 0)
                notes.addEvent(juce::MidiMessage::noteOn(channel, pitch, (juce::uint8) pick(1, 127)), tick);
            else if (kind == 1)
                notes.addEvent(juce::MidiMessage::noteOff(channel, pitch), tick);
            else
                notes.addEvent(juce::MidiMessage::noteOn(channel, pitch, (juce::uint8) 0), tick);
            // About one event in three shares its tick with the one before, so the order within a
            // tick matters and notes of zero length can occur.
            tick += pick(0, 2) == 0 ? 0 : pick(1, 700);
        }
        midi.addTrack(notes);
    }
    return midi;
}

/** The notes as the framework pairs them: its whole file read, matched and timed. */
std::vector<transcriptionmidi::Track> framework(const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream input(bytes, false);
    juce::MidiFile midi;
    // A function that returns a value cannot use the ASSERT form, which returns without one.
    EXPECT_TRUE(midi.readFrom(input, true));
    // Applies the conductor track's tempo changes to the other tracks as well, so it needs the
    // whole file and comes before the tracks are read one by one.
    midi.convertTimestampTicksToSeconds();
    std::vector<transcriptionmidi::Track> tracks;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // Pairing changes the sequence, as it can insert a release, and the file hands out its
        // tracks as const; hence the copy.
        juce::MidiMessageSequence sequence(*midi.getTrack(t));
        sequence.updateMatchedPairs();
        auto& track = tracks.emplace_back();
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& message = sequence.getEventPointer(i)->message;
            if (message.isTrackNameEvent())
                track.name = message.getTextFromTextMetaEvent();
            // JUCE ends a sounding note at the next strike of the same key and channel. A note
            // still open at the end of the track has no match, gives -1 and is left out, and the
            // reader under test must drop it too.
            const int off = sequence.getIndexOfMatchingKeyUp(i);
            if (message.isNoteOn() && off >= 0)
                track.notes.push_back({ message.getTimeStamp(), sequence.getEventPointer(off)->message.getTimeStamp(),
                                        message.getNoteNumber(), (int) message.getVelocity() });
        }
    }
    return tracks;
}
} // namespace

TEST(TranscriptionMidi, notesPairAndTimeAsTheFrameworksMatchedPairsDo)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        const auto bytes = fileBytes(chanceFile(seed));
        const auto expected = framework(bytes);
        const auto reading = transcriptionmidi::read(bytes, {}, {});
        ASSERT_EQ(reading.problem, transcriptionmidi::Problem::none) << seed;
        ASSERT_EQ(reading.tracks.size(), expected.size()) << seed;
        size_t paired = 0;
        for (const auto& track : expected)
            paired += track.notes.size();
        EXPECT_GT(paired, 100u) << seed; // the file of chance makes notes to compare
        for (size_t t = 0; t < expected.size(); ++t)
        {
            EXPECT_EQ(reading.tracks[t].name, expected[t].name) << seed;
            // Stops before the loop below would index past the shorter list. Notes are compared by
            // position, so the reader must give them in the order they were struck, not the order
            // they ended.
            ASSERT_EQ(reading.tracks[t].notes.size(), expected[t].notes.size()) << seed << " track " << t;
            for (size_t n = 0; n < expected[t].notes.size(); ++n)
            {
                const auto& got = reading.tracks[t].notes[n];
                const auto& want = expected[t].notes[n];
                // The tolerance only allows for rounding. The shortest tick the files can have is
                // 200000 / 960, about 208 microseconds, so a note one tick out would still fail.
                EXPECT_NEAR(got.startSeconds, want.startSeconds, 1e-9) << seed << " note " << n;
                EXPECT_NEAR(got.endSeconds, want.endSeconds, 1e-9) << seed << " note " << n;
                EXPECT_EQ(got.pitch, want.pitch) << seed << " note " << n;
                EXPECT_EQ(got.velocity, want.velocity) << seed << " note " << n;
            }
        }
    }
}

TEST(TranscriptionMidi, hundredsOfThousandsOfNotesReadInOnePass)
{
    // 320,000 notes in about 1.6 MB: the framework's pairing looks ahead from every note.
    transcriptionmidi::ReadLimits limits;
    // Raised above the 320000 notes of this file, which the standard limit would refuse.
    limits.mostNotes = 400000;
    const auto reading = transcriptionmidi::read(manyNotes(320000, true), limits, {});
    ASSERT_EQ(reading.problem, transcriptionmidi::Problem::none);
    ASSERT_EQ(reading.tracks.size(), 1u);
    ASSERT_EQ(reading.tracks[0].notes.size(), 320000u);
    const auto& last = reading.tracks[0].notes.back();
    // The last note is number 319999 counted from zero and starts at tick 639998, about 666.66
    // seconds in. An error that grows with each added delta would show here.
    EXPECT_NEAR(last.startSeconds, 319999 * 2 * 0.5 / 480, 1e-9);
    EXPECT_NEAR(last.endSeconds, last.startSeconds + 0.5 / 480, 1e-9);
}

TEST(TranscriptionMidi, aFileBeyondItsLimitsOrStoppedGivesNoTranscriptionAndSaysWhy)
{
    // createTempFile only picks an unused name and creates nothing, so the folder still has to be
    // made.
    const auto folder = juce::File::createTempFile("limits");
    ASSERT_TRUE(folder.createDirectory());
    struct Case
    {
        int notes;
        bool ended;
        transcriptionmidi::ReadLimits limits;
        bool stop;
        const char* problem;
    };
    const transcriptionmidi::ReadLimits standard;
    auto fewEvents = standard;
    // 5000 ended notes are 10000 events, ten times this limit, although the notes themselves are
    // few. The message is the same as for too many notes.
    fewEvents.mostEvents = 1000;
    auto noTime = standard;
    // The time spent is zero or more, so it is past a limit of -1 from the start. The case then
    // gives the same result on a fast or a slow machine.
    noTime.longestMs = -1.0;
    // The first file has one strike more than the limit and releases none of them, so the limit
    // cannot wait for notes to be completed.
    for (const auto& c : { Case { 100001, false, standard, false, "The cloud MIDI is too large to edit (over 100000 notes)." },
                           Case { 5000, true, fewEvents, false, "The cloud MIDI is too large to edit (over 100000 notes)." },
                           Case { 5000, true, noTime, false, "The cloud MIDI took too long to read." },
                           Case { 5000, true, standard, true, "Cloud job retained. Use RECOVER to resume." } })
    {
        const auto file = folder.getChildFile("beat.mid");
        const auto bytes = manyNotes(c.notes, c.ended);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        const auto outcome = transcriptionFromMidi(file, {}, c.limits, [&c] { return c.stop; });
        // A refused file gives both a void transcription and a reason; a caller is not handed the
        // part that was read.
        EXPECT_TRUE(outcome.transcription.isVoid()) << c.problem;
        EXPECT_EQ(outcome.problem, c.problem);
    }
    folder.deleteRecursively();
}

TEST(TranscriptionMidi, aNoteWhoseKeyOrVelocityIsNoDataByteIsNoNote)
{
    // Channel 16, key byte 0xff: past the last of the 16 x 128 keys a track can sound.
    const auto bytes = fileOfTrack({ 0, 0x9f, 0xff, 0x64, 10, 0x8f, 0xff, 0x00, //
                                     0, 0x9f, 0x30, 0xc0, 10, 0x8f, 0x30, 0x00, //
                                     0, 0x90, 60, 100, 10, 0x80, 60, 0 });
    const auto reading = transcriptionmidi::read(bytes, {}, {});
    ASSERT_EQ(reading.problem, transcriptionmidi::Problem::none);
    ASSERT_EQ(reading.tracks.size(), 1u);
    ASSERT_EQ(reading.tracks[0].notes.size(), 1u);
    EXPECT_EQ(reading.tracks[0].notes[0].pitch, 60);
    // The rejected notes still move time on: 10 + 10 + 10 ticks put the end at 31.25 ms. Skipping
    // their deltas as well would end the note at 10 ticks.
    EXPECT_NEAR(reading.tracks[0].notes[0].endSeconds, 30 * 0.5 / 480, 1e-12);
}

TEST(TranscriptionMidi, aTrackNameThatIsNoUtf8ReadsAsLatin1)
{
    // 0xff starts no UTF-8 sequence: taken as one, the name's text runs past its bytes.
    const auto bytes = fileOfTrack({ 0, 0xff, 0x03, 5, 'K', 'i', 'c', 'k', 0xff, //
                                     0, 0x99, 36, 100, 10, 0x89, 36, 0 });
    const auto reading = transcriptionmidi::read(bytes, {}, {});
    ASSERT_EQ(reading.problem, transcriptionmidi::Problem::none);
    ASSERT_EQ(reading.tracks.size(), 1u);
    const auto& name = reading.tracks[0].name;
    EXPECT_EQ(name, "Kick" + juce::String::charToString((juce::juce_wchar) 0xff));
    // The odd last letter stays in the name but must not cost the track its place among the drums'
    // tracks.
    EXPECT_EQ(cloudtranscription::placeForTrackName(name).track, cloudtranscription::placeForTrackName("Kick").track);
}

TEST(TranscriptionMidi, damagedFilesAndUnusableTimeBasesAreUnreadable)
{
    auto zeroTicks = manyNotes(3, true);
    // Bytes 12 and 13 are the time base. Zero ticks to the quarter would leave no length for a
    // tick to be divided from.
    static_cast<char*>(zeroTicks.getData())[12] = 0;
    static_cast<char*>(zeroTicks.getData())[13] = 0;
    auto cutShort = manyNotes(3, true);
    // The track header still announces the full length, so the data ends four bytes too early.
    cutShort.setSize(cutShort.getSize() - 4);
    for (const auto& bytes : { juce::MemoryBlock("not midi", 8), juce::MemoryBlock(), zeroTicks, cutShort })
        EXPECT_EQ(transcriptionmidi::read(bytes, {}, {}).problem, transcriptionmidi::Problem::unreadable);

    // Frames of 25 per second with 40 ticks each: a tick is a millisecond, and the second
    // note starts two ticks in.
    auto frames = manyNotes(2, true);
    // A time base whose top bit is set counts frames, with the rate stored as a negative byte. 25
    // x 40 gives 1000 ticks a second whatever the tempo; read as 480 to the quarter, the second
    // note would start at 2.08 ms instead of 2 ms.
    static_cast<char*>(frames.getData())[12] = (char) -25;
    static_cast<char*>(frames.getData())[13] = 40;
    const auto reading = transcriptionmidi::read(frames, {}, {});
    ASSERT_EQ(reading.problem, transcriptionmidi::Problem::none);
    EXPECT_NEAR(reading.tracks[0].notes[1].startSeconds, 0.002, 1e-12);
}
