/*
 * Covers the scale lookups, the choice of one melodic line from several note groups, and the
 * placing of response notes around a lead. Notes are built in ticks by small helpers, so expected
 * starts and lengths can be worked out by hand. Groups made by line() with equal counts hold
 * identical notes, which leaves the group name and key as the only differences between them.
 */
#include "sounds/scale-tables.h"

#include <gtest/gtest.h>

namespace
{
NoteEvent note(int start, int pitch, int dur = 240)
{
    NoteEvent n;
    n.start = start;
    n.pitch = pitch;
    n.dur = dur;
    return n;
}

NoteGroup line(const char* name, int count, int firstPitch = 60)
{
    NoteGroup group { name, {} };
    for (int i = 0; i < count; ++i)
        group.notes.push_back(note(i * 480, firstPitch + (i % 3)));
    return group;
}
} // namespace

TEST(ScaleTables, namesOffsetsAndSongScale)
{
    EXPECT_EQ(scaleNameAt(5), "Minor Pentatonic");
    EXPECT_EQ(scaleIntervals(5).degreeCount, 5);
    EXPECT_EQ(scaleIntervals(7).offsets[3], 6);
    Arrangement song;
    // The lower-case spelling doesn't match "Minor Pentatonic" at index 5, so isMinor decides: 1
    // for minor, 0 for major.
    song.scaleName = "minor pentatonic";
    song.isMinor = true;
    EXPECT_EQ(songScaleIndex(song), 1);
    song.isMinor = false;
    EXPECT_EQ(songScaleIndex(song), 0);
    song.scaleName = "Lydian";
    EXPECT_EQ(songScaleIndex(song), 7);
}

TEST(ScaleTables, phraseLineQualifiesAndScores)
{
    std::map<int, NoteGroup> groups;
    groups[0] = line("Pad", 4);
    EXPECT_EQ(pickPhraseLine(groups, 960).score, -1.0);

    // Six chords of three notes. Six starts are enough for a line in the top-note test below, so
    // it is the stacking that disqualifies this group.
    NoteGroup chords { "Chords", {} };
    for (int i = 0; i < 6; ++i)
        for (int pitch : { 60, 64, 67 })
            chords.notes.push_back(note(i * 480, pitch));
    groups[0] = chords;
    EXPECT_TRUE(pickPhraseLine(groups, 960).notes.empty());

    groups[0] = line("Pad", 8);
    groups[1] = line("Lead Synth", 8);
    const PhraseLine lead = pickPhraseLine(groups, 960);
    EXPECT_EQ(lead.name, "Lead Synth");
    groups.erase(1);
    const PhraseLine pad = pickPhraseLine(groups, 960);
    EXPECT_DOUBLE_EQ(lead.score - pad.score, 1.0);

    // The same notes under key 1 don't displace the group at key 0.
    groups[1] = line("Other", 8);
    EXPECT_EQ(pickPhraseLine(groups, 960).name, "Pad");
}

TEST(ScaleTables, phraseLineKeepsTheTopNoteOfAChord)
{
    NoteGroup group { "Melody", {} };
    for (int i = 0; i < 6; ++i)
        group.notes.push_back(note(i * 480, 60 + i));
    // Starts 10 ticks after the second note and is appended last, yet it must replace pitch 61 at
    // index 1 rather than become a seventh note.
    group.notes.push_back(note(480 + 10, 80));
    const PhraseLine picked = pickPhraseLine({ { 3, group } }, 960);
    ASSERT_EQ(picked.notes.size(), 6u);
    EXPECT_EQ(picked.notes[1].pitch, 80);
}

TEST(ScaleTables, responseNotesGetOutOfTheLeadsWay)
{
    Arrangement song;
    song.bpm = 140;
    song.melodicParts.resize(2);
    song.melodicParts[0].notes = { note(0, 72, 480) };
    song.melodicParts[1].role = "response";
    // Clear of the lead (gap 41 at 140 BPM): keeps its long length.
    song.melodicParts[1].notes = { note(1000, 60, 1200), note(100, 62, 960), note(3840 + 3000, 64, 900) };
    placeResponseNotes(song);
    const auto& notes = song.melodicParts[1].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], note(1000, 60, 1200));
    // The note at 100 overlaps the lead, which ends at 480. It moves to 41 + 2880 = 2921 and is
    // cut from 960 to 480 ticks, ending at 3401, before 3840.
    EXPECT_EQ(notes[1].start, 41 + 3 * 960);
    EXPECT_EQ(notes[1].dur, 480);
    EXPECT_EQ(notes[2].start, 3840 + 41 + 3 * 960);
    EXPECT_EQ(notes[2].dur, 480);
}

TEST(ScaleTables, responseNotesThatFitNowhereAreDropped)
{
    Arrangement song;
    song.melodicParts.resize(2);
    // The lead sounds for all 3840 ticks, so the later position at 2880 is covered too.
    song.melodicParts[0].notes = { note(0, 72, 3840) };
    song.melodicParts[1].role = "response";
    song.melodicParts[1].notes = { note(960, 60, 240) };
    placeResponseNotes(song);
    EXPECT_TRUE(song.melodicParts[1].notes.empty());
}
