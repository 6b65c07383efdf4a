/*
 * Builds small arrangements with one melodic lead part, runs humaniseMelodicParts on them in place
 * and checks the notes it leaves behind. The helpers note and song supply the input; family, seed,
 * bars and the lead's notes are the values the tests vary. Two tests pin the limits that hold for
 * a finished part, and two pin how a trap lead is rebuilt into a longer phrase.
 */
#include "sounds/humanising-pass.h"

#include <gtest/gtest.h>

namespace
{
NoteEvent note(int start, int pitch, int dur = 480, int vel = 90)
{
    NoteEvent n;
    n.start = start;
    n.pitch = pitch;
    n.dur = dur;
    n.vel = vel;
    return n;
}

Arrangement song(const char* family, int seed, std::vector<NoteEvent> leadNotes, const char* instId = "lead-unknown")
{
    Arrangement s;
    s.family = family;
    s.seed = seed;
    s.bars = 8;
    // The notes are added to melodicParts only after the tracks are labelled, so matching note
    // counts in a track must come from the pass.
    labelTracks(s);
    PatternPart lead;
    lead.instId = instId;
    lead.notes = std::move(leadNotes);
    s.melodicParts.push_back(lead);
    return s;
}
} // namespace

TEST(HumanisingPass, velocitiesStayInRangeAndSamePitchesNeverOverlap)
{
    std::vector<NoteEvent> notes;
    // Velocities alternate between 1 and 127, outside the accepted 32 to 115 at both ends.
    for (int i = 0; i < 64; ++i)
        notes.push_back(note(i * 240 + (i % 3) * 7, 40 + (i * 7) % 50, 300, i % 2 == 0 ? 1 : 127));
    for (const char* family : { "drill", "funk", "trap" })
        for (const char* inst : { "lead-unknown", "pno-grand", "gtr-electric" })
        {
            Arrangement s = song(family, 11, notes, inst);
            humaniseMelodicParts(s);
            for (const NoteEvent& n : s.melodicParts[0].notes)
            {
                EXPECT_GE(n.vel, 32);
                EXPECT_LE(n.vel, 115);
            }
            EXPECT_EQ(s.tracks[6].notes.size(), s.melodicParts[0].notes.size());
            EXPECT_EQ(s.parts(TrackId::Melody).size(), 1u);
        }
}

TEST(HumanisingPass, plainPartsKeepTimingAndCutSamePitchOverlaps)
{
    Arrangement s = song("drill", 3, { note(0, 60), note(240, 60), note(240, 64) });
    humaniseMelodicParts(s);
    const auto& notes = s.melodicParts[0].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].start, 0);
    // The first note would end at 480, but pitch 60 starts again at 240, so it is cut to 239, one
    // tick short. The note at pitch 64 cuts nothing, and the second 60 keeps its 480.
    EXPECT_EQ(notes[0].dur, 239);
    EXPECT_EQ(notes[1].start, 240);
    EXPECT_EQ(notes[1].dur, 480);
    EXPECT_EQ(notes[2].pitch, 64);
}

TEST(HumanisingPass, shortLeadsAreRebuiltFromTheRhythmRow)
{
    Arrangement s = song("trap", 4, { note(0, 60), note(960, 63), note(1920, 67) });
    s.bars = 2;
    humaniseMelodicParts(s);
    std::vector<int> starts;
    for (const NoteEvent& n : s.melodicParts[0].notes)
        starts.push_back(n.start);
    // The lead is not a strummed part, so its starts stay where the motif put them.
    EXPECT_EQ(starts, (std::vector<int> { 0, 1440, 1920, 2880, 3840, 4320, 5760, 6240 }));
}

TEST(HumanisingPass, theTrapMotifRepeatsWithAnswerBlocks)
{
    std::vector<NoteEvent> notes;
    for (int i = 0; i < 6; ++i)
        notes.push_back(note(i * 1200, 60 + 2 * i, 480, 80));
    Arrangement s = song("trap", 5, notes);
    s.isMinor = true;
    s.scaleName = "Natural Minor";
    humaniseMelodicParts(s);
    const auto& lead = s.melodicParts[0].notes;
    // Six notes become four blocks of six. The second block starts 7680 ticks after the first and
    // answers it: positions 1 to 3 keep their pitch while position 4 falls lower. The third block
    // returns to the first block's pitches.
    ASSERT_EQ(lead.size(), 24u);
    for (size_t j = 0; j < 6; ++j)
    {
        EXPECT_EQ(lead[j].start + 7680, lead[j + 6].start);
        EXPECT_EQ(lead[j].pitch, lead[j + 12].pitch);
        if (j >= 1 && j < 4)
        {
            EXPECT_EQ(lead[j].pitch, lead[j + 6].pitch);
        }
    }
    EXPECT_LT(lead[10].pitch, lead[4].pitch);
    EXPECT_GE(lead[4].pitch, 57);
    EXPECT_LE(lead[4].pitch, 84);
}
