/*
 * Checks fillMelodicParts by building small songs, running the pass in place and comparing the
 * note lists it leaves behind. Times are in ticks, with 960 to a beat and 3840 to a bar, so 1920
 * is beat three. The helpers seed the track lists through references before the pass, and the
 * tests read the same lists afterwards. The cases cover drum patterns by family, the low end with
 * its kicks, and the extra melodic parts added around a lead.
 */
#include "sounds/melodic-fill-pass.h"

#include <gtest/gtest.h>

namespace
{
NoteEvent note(int start, int pitch = 36, int vel = 100, int dur = 240, int ch = 1)
{
    NoteEvent n;
    n.start = start;
    n.pitch = pitch;
    n.vel = vel;
    n.dur = dur;
    n.ch = ch;
    return n;
}

// Tracks are labelled before any part is added, and six of them get one part each. That is why a
// test can read parts(TrackId::Kick)[0] without checking that it exists.
Arrangement song(const char* family, bool uses808, int bars = 4)
{
    Arrangement s;
    s.family = family;
    s.uses808 = uses808;
    s.bars = bars;
    labelTracks(s);
    for (TrackId id : { TrackId::Kick, TrackId::Snare, TrackId::Hats, TrackId::Perc, TrackId::Eight08s, TrackId::Bass })
        addPart(s, id, "part", "role", 0.8f);
    return s;
}

// Returns a reference into the song, so assigning to it seeds the track and a later call sees the
// result of the pass.
std::vector<NoteEvent>& notes(Arrangement& s, TrackId id)
{
    return s.tracks[static_cast<size_t>(trackIndex(id))].notes;
}

std::vector<int> starts(const std::vector<NoteEvent>& list)
{
    std::vector<int> result;
    for (const NoteEvent& n : list)
        result.push_back(n.start);
    return result;
}
} // namespace

TEST(MelodicFillPass, trap808KeepsStrongNotesAndKicksFollowIt)
{
    Arrangement s = song("trap", true, 1);
    // The note at 240 goes although it is the loudest: it comes a sixteenth after the one at 0.
    // The kick at 240 goes with it.
    notes(s, TrackId::Eight08s) = { note(0, 36, 100), note(240, 36, 127), note(1920, 36, 90) };
    notes(s, TrackId::Kick) = { note(0), note(240), note(1920) };
    fillMelodicParts(s);
    // After the 808 is thinned, stage 2 trims it and moves the kicks onto it.
    EXPECT_EQ(starts(notes(s, TrackId::Eight08s)), (std::vector<int> { 0, 1920 }));
    EXPECT_EQ(starts(notes(s, TrackId::Kick)), (std::vector<int> { 0, 1920 }));
    // The part's own list must shrink too, so the track and its part stay in step.
    EXPECT_EQ(s.parts(TrackId::Kick)[0].notes.size(), 2u);
}

TEST(MelodicFillPass, trapSnareHatsAndPercussion)
{
    Arrangement s = song("trap", false, 4);
    notes(s, TrackId::Snare) = { note(100, 38, 90), note(1920, 38, 120), note(5000, 38, 120) };
    notes(s, TrackId::Hats) = { note(0, 42), note(480, 42) };
    notes(s, TrackId::Perc) = { note(1920, 50, 90), note(2400, 50, 90), note(2880, 50, 50) };
    fillMelodicParts(s);
    // Beat three of each bar is bar * 3840 + 1920, so bar 1 gives 5760. The off-grid notes at 100
    // and 5000 are gone, and missing bars are filled.
    EXPECT_EQ(starts(notes(s, TrackId::Snare)), (std::vector<int> { 1920, 5760, 9600, 13440 }));
    EXPECT_EQ(notes(s, TrackId::Snare)[1].vel, 102);
    const auto& hats = notes(s, TrackId::Hats);
    // Four bars of eighths make 32 notes. The two extra ones at 3520 and 3680 in the last bar
    // follow the eighth at 3360 in steps of 160, which splits that eighth into three.
    ASSERT_EQ(hats.size(), 34u);
    EXPECT_EQ(hats[32].start, 3 * 3840 + 3520);
    EXPECT_EQ(hats[33].start, 3 * 3840 + 3680);
    EXPECT_EQ(notes(s, TrackId::Perc).size(), 1u);
    EXPECT_EQ(notes(s, TrackId::Perc)[0].start, 2400);
    EXPECT_EQ(notes(s, TrackId::Perc)[0].vel, 60);

    Arrangement openOnly = song("trap", false, 4);
    // Pitch 46 is the open hat in General MIDI. With no closed hat at 42 to extend, the two notes
    // stay as they are.
    notes(openOnly, TrackId::Hats) = { note(0, 46), note(480, 46) };
    fillMelodicParts(openOnly);
    EXPECT_EQ(notes(openOnly, TrackId::Hats).size(), 2u);
}

TEST(MelodicFillPass, lowEndBecomesMonophonicAndKicksSnapOntoIt)
{
    Arrangement s = song("drill", true, 1);
    s.bpm = 140;
    notes(s, TrackId::Eight08s) = { note(0, 36, 100, 2000), note(0, 38), note(1920, 36, 100, 30), note(2880, 36, 100, 900) };
    notes(s, TrackId::Kick) = { note(1800), note(2000), note(3000) };
    fillMelodicParts(s);
    const auto& low = notes(s, TrackId::Eight08s);
    ASSERT_EQ(low.size(), 3u);
    // The 2000 tick note would overlap the one at 1920, so it ends 56 ticks before it. At 140 bpm
    // that gap lasts 25 ms. The 30 tick note is not stretched.
    EXPECT_EQ(low[0].dur, 1920 - 56);
    EXPECT_EQ(low[1].dur, 30);
    // Kicks at 1800 and 2000 both land on 1920 and merge into one, and 3000 moves back to 2880. No
    // kick is added for the low note at 0.
    EXPECT_EQ(starts(notes(s, TrackId::Kick)), (std::vector<int> { 1920, 2880 }));
}

TEST(MelodicFillPass, answerPartsFillUpToFour)
{
    Arrangement s = song("pop", false, 2);
    s.scaleName = "Unknown";
    s.isMinor = true;
    PatternPart lead;
    lead.instId = "pno-grand";
    lead.notes = { note(0, 72, 100, 7680) };
    s.melodicParts = { lead };
    fillMelodicParts(s);
    ASSERT_EQ(s.melodicParts.size(), 4u);
    EXPECT_EQ(s.melodicParts[1].role, "accent");
    EXPECT_EQ(s.melodicParts[2].role, "response");
    EXPECT_EQ(s.melodicParts[3].role, "accent");
    EXPECT_EQ(s.melodicParts[1].instId, "pluck-dark-mute");
    // degrees 0 and 5 in natural minor, octave base 4: 48 and 56.
    EXPECT_EQ(s.melodicParts[1].notes[0].pitch, 48);
    EXPECT_EQ(s.melodicParts[1].notes[1].pitch, 56);
    const auto& response = s.melodicParts[2].notes;
    ASSERT_EQ(response.size(), 1u);
    EXPECT_EQ(response[0].start, 7 * 960);
    EXPECT_EQ(response[0].pitch, 72);
    EXPECT_EQ(response[0].ch, 3);
    // The track holds the notes of the four parts together: one from the lead, two from each
    // accent and one from the response.
    EXPECT_EQ(s.tracks[6].notes.size(), 1u + 2u + 1u + 2u);
    EXPECT_EQ(s.parts(TrackId::Melody).size(), 4u);

    // Running the pass on its own result must not add parts beyond the four already there.
    Arrangement full = s;
    fillMelodicParts(full);
    EXPECT_EQ(full.melodicParts.size(), 4u);
}
