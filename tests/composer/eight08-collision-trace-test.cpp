/*
 * Builds small 808 songs by hand and compares the collision report and its trace lines with exact
 * text. The songs place notes so that one pair collides, one overlap is excused by a glide and the
 * others leave gaps. The second test then hands the line to the bass and checks which track is
 * counted and who is named as owner.
 */
#include "composer-test-songs.h"
#include "genres/take-logs.h"
#include "composer/eight08-collision-trace.h"
#include "composer/low-end-generator.h"

#include <gtest/gtest.h>

namespace
{
Arrangement eight08Song(std::initializer_list<NoteEvent> notes)
{
    auto song = composertest::emptySong();
    song.uses808 = true;
    song.seed = 7;
    addPart(song, TrackId::Eight08s, "808", "808", 0.88f);
    for (auto note : notes)
    {
        note.ch = 1;
        note.patchId = "808-long";
        // The note goes into the part and the flat track alike, so the two views of the song
        // agree. Part 0 exists because addPart ran first.
        song.parts(TrackId::Eight08s)[0].notes.push_back(note);
        song.tracks[static_cast<size_t>(trackIndex(TrackId::Eight08s))].notes.push_back(note);
    }
    return song;
}

// A slide of -1 means no glide; zero or more is the pitch to glide to.
NoteEvent note808(int start, int dur, int pitch, float slide = -1.0f)
{
    NoteEvent note;
    note.start = start;
    note.dur = dur;
    note.pitch = pitch;
    note.vel = 100;
    note.slide = slide;
    return note;
}
} // namespace

TEST(Eight08CollisionTrace, overlapAndGlideLinesReadExactly)
{
    // The second note starts at 840 while the first sounds until 960, an overlap of 120.
    const auto song = eight08Song({ note808(0, 960, 36), note808(840, 480, 36), note808(3840, 960, 36, 43.0f),
                                    note808(4000, 200, 38) });
    const auto report = buildCollisionReport(song);
    ASSERT_EQ(report.events, 4);
    EXPECT_EQ(collisionHeaderLine(report),
              "[808CollisionTrace] genre=trap family=trap seed=7 owner=Eight08 events=4 unintendedOverlap=1 glides=1 | COLLISION x1");
    EXPECT_EQ(collisionEventLine(report.eventList[1]),
              "  ev#1 start=840 end=1320 pitch=36 voice=0 role=808 prevEnd=960 overlap=120 FLAG=unintended glide=none");
    EXPECT_EQ(collisionEventLine(report.eventList[2]),
              "  ev#2 start=3840 end=4800 pitch=36 voice=0 role=808 prevEnd=1320 overlap=0 glide src=36 tgt=43 start=3840 dur=960 curve=1.00");
    // Overlapping only a glide note is intended.
    EXPECT_EQ(report.eventList[3].overlap, 800);
    EXPECT_FALSE(report.eventList[3].unintended);
    EXPECT_EQ(report.eventList[0].prevEnd, -1);

    // An equal line left by an earlier run would satisfy the check below even if nothing were
    // written.
    compositionTraceFile().deleteFile();
    trace808Collisions(report);
    EXPECT_TRUE(compositionTraceFile().loadFileAsString().endsWith(" | " + collisionHeaderLine(report) + "\r\n"));
}

TEST(Eight08CollisionTrace, cleanLineIsMonoOkAndOwnerFollowsTheSong)
{
    auto song = eight08Song({ note808(0, 480, 36), note808(960, 480, 36) });
    auto report = buildCollisionReport(song);
    EXPECT_TRUE(collisionHeaderLine(report).endsWith(" unintendedOverlap=0 glides=0 | mono-ok"));

    song.uses808 = false;
    song.bassPatchId = {};
    addPart(song, TrackId::Bass, "BASS", "bass", 1.0f);
    addNote(song, TrackId::Bass, 0, 0, 480, 36, 100, -1.0f);
    report = buildCollisionReport(song);
    // The single event is the bass note; the two 808 notes still in the song are not counted.
    EXPECT_EQ(report.owner, "none");
    EXPECT_EQ(report.events, 1);
    song.bassPatchId = "bass-sub";
    EXPECT_EQ(buildCollisionReport(song).owner, "Bass");
}
