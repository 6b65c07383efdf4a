/*
 * Checks the helpers through which melodic notes are written: two ways to add a note, the search
 * for the nearest chord tone, and the chord strums. Added notes must land in the part and the
 * track alike. The strums use random timing, so their tests check limits around the grid instead
 * of exact ticks, or try many seeds to find the widest shift.
 */
#include "melodic-test-support.h"
#include "composer/melodic-notes.h"

#include <gtest/gtest.h>

using namespace melodictest;

TEST(MelodicNotes, addMelodicNoteScalesTheVelocityByTheGain)
{
    struct Case
    {
        float gain;
        int velocity;
        int stored;
    };
    // Velocity times gain is kept within 1 to 127: 100 * 0.004 would fall to nothing but becomes
    // 1, and 300 becomes 127. The fraction in 10 * 0.25 = 2.5 is lost, leaving 2.
    for (const Case c : { Case { 0.5f, 100, 50 }, Case { 0.004f, 100, 1 }, Case { 1.0f, 300, 127 }, Case { 0.25f, 10, 2 } })
    {
        Bench bench;
        bench.parts[0].gain = c.gain;
        // Start, length and pitch are all out of range on purpose; this function corrects them
        // instead of refusing the note.
        addMelodicNote(bench.parts, bench.track, 0, -5, 0, 200, c.velocity);
        ASSERT_EQ(bench.notes().size(), 1u);
        const NoteEvent& note = bench.notes()[0];
        EXPECT_EQ(note.vel, c.stored) << c.gain;
        EXPECT_EQ(note.start, 0);
        EXPECT_EQ(note.dur, 1);
        EXPECT_EQ(note.pitch, 127);
        EXPECT_EQ(note.ch, 1);
        EXPECT_FLOAT_EQ(note.gain, c.gain);
        EXPECT_EQ(bench.track.notes, bench.notes());
    }
}

TEST(MelodicNotes, boundedNoteStaysInsideTheSong)
{
    Arrangement song;
    song.bars = 2;
    song.melodicParts.push_back(partFor("lead", 0.5f));
    TrackPattern track;
    const int songEnd = song.endTick();
    // Reaches past the end of the song and is cut to the 10 ticks that remain.
    addMelodicNoteBounded(song, track, 0, songEnd - 10, 480, 60, 100);
    // A start at the song's end or before zero drops the note, whereas addMelodicNote moves a
    // negative start to 0.
    addMelodicNoteBounded(song, track, 0, songEnd, 480, 60, 100);
    addMelodicNoteBounded(song, track, 0, -1, 480, 60, 100);
    addMelodicNoteBounded(song, track, 0, 0, 0, 60, 200);
    const auto& notes = song.melodicParts[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].dur, 10);
    // The part's gain of 0.5 is not applied here, so the velocity stays 100; the upper limit of
    // 127 still holds.
    EXPECT_EQ(notes[0].vel, 100);
    EXPECT_EQ(notes[1].dur, 1);
    EXPECT_EQ(notes[1].vel, 127);
    EXPECT_EQ(track.notes, notes);
}

TEST(MelodicNotes, nearestChordToneKeepsTheLowerOfTwoAndStaysInRange)
{
    struct Case
    {
        int scaleIndex;
        int chordDegree;
        int target;
        int expected;
    };
    // Target 65 lies two semitones from both 63 and 67, and the lower wins; 71 between 68 and 74
    // does the same. Targets 90 and 20 go to the highest and lowest tones in range. Scale index 9
    // gives the same tone as index 1.
    for (const Case c : { Case { 1, 0, 65, 63 }, Case { 1, 0, 90, 79 }, Case { 1, 0, 20, 60 }, Case { 1, 0, 73, 72 },
                          Case { 1, 1, 71, 68 }, Case { 1, 5, 66, 68 }, Case { 9, 0, 65, 63 } })
        EXPECT_EQ(nearestChordTone(0, c.scaleIndex, c.target, c.chordDegree), c.expected)
            << c.chordDegree << " " << c.target;
    for (int root = 0; root < 12; ++root)
        for (int target = 0; target < 128; target += 7)
        {
            const int tone = nearestChordTone(root, 1, target, 3);
            EXPECT_GE(tone, 60);
            EXPECT_LE(tone, 81);
        }
}

TEST(MelodicNotes, pianoStrumOfTwoNotesLeavesTheThirdToneOut)
{
    Bench bench("piano");
    auto writer = bench.writer();
    strumPianoChord(writer, 1, 4, { 60, 64, 67 }, 2, 80, 4);
    ASSERT_EQ(bench.notes().size(), 2u);
    EXPECT_EQ(bench.notes()[0].pitch, 60);
    EXPECT_EQ(bench.notes()[1].pitch, 64);
    // Bar 1, step 4 is tick 4800. The first note may shift by up to 4 ticks, and the second
    // follows it 3 to 5 ticks later.
    const int grid = (16 + 4) * 240;
    EXPECT_GE(bench.notes()[0].start, grid - 4);
    EXPECT_LE(bench.notes()[0].start, grid + 4);
    EXPECT_GE(bench.notes()[1].start - bench.notes()[0].start, 3);
    EXPECT_LE(bench.notes()[1].start - bench.notes()[0].start, 5);
    for (const auto& note : bench.notes())
        EXPECT_GE(note.dur, 4 * 240 / 3);
}

TEST(MelodicNotes, boomBapStrumLeavesTheGridByTwoTicksInTheDarkPocketAndThreeOtherwise)
{
    for (const bool darkPocket : { true, false })
    {
        int widest = 0;
        for (uint64_t seed = 1; seed < 400; ++seed)
        {
            Bench bench("piano");
            bench.state = seed;
            auto writer = bench.writer();
            strumBoomBapChord(writer, 2, darkPocket, 8, { 48, 51, 55 }, 3, 70, 4);
            ASSERT_EQ(bench.notes().size(), 3u);
            // Keeps the largest distance of the first note from tick 9600, early or late.
            widest = std::max(widest, std::abs(bench.notes()[0].start - (32 + 8) * 240));
            for (const auto& note : bench.notes())
                EXPECT_LE(note.vel, 120);
        }
        // Equality checks both sides: no seed goes beyond the limit, and at least one reaches it.
        EXPECT_EQ(widest, darkPocket ? 2 : 3);
    }
}

TEST(MelodicNotes, hipHopStrumSwingsOddStepsByLessThanThePianoStrum)
{
    EXPECT_EQ(swungStepOnset(3, 240, 1.0), 3 * 240 + 110);
    // Full swing delays an odd step by 110 ticks. At 0.45 that is 49.5, rounded to 50. Even steps
    // stay on the grid whatever the amount.
    EXPECT_EQ(swungStepOnset(3, 240, 0.45), 3 * 240 + 50);
    EXPECT_EQ(swungStepOnset(4, 240, 1.0), 4 * 240);
}
