/*
 * Checks the short text signature of one melody part: a fixed expected value, its sensitivity to
 * header and note changes, and the empty result for a missing part.
 */
#include "song/notes-signature.h"

#include <gtest/gtest.h>

namespace
{
Arrangement songWithOneMelodyPart()
{
    Arrangement song;
    song.seed = 7;
    song.bars = 2;
    song.bpm = 120;
    addPart(song, TrackId::Melody, "Lead", "lead", 0.8f);
    // labelTracks isn't called, so the track copy of this note lands in the last track; the tests
    // below work on the copy in the part.
    addNote(song, TrackId::Melody, 0, 0, 480, 60, 100, -1.0f);
    return song;
}
} // namespace

TEST(NotesSignature, hashesTheHeaderAndTheNotesAsHexText)
{
    // Worked out independently from the byte text "07 00 00 00 02 00 00 00 c0 03 00 00 78 00 00 00 ...".
    EXPECT_EQ(notesSignature(songWithOneMelodyPart(), 0), "5aecc378");
}

TEST(NotesSignature, changesWithTheNotesAndTheHeader)
{
    const auto song = songWithOneMelodyPart();
    const auto signature = notesSignature(song, 0);

    auto moved = song;
    // Only the part's copy of the note changes, so a signature built from the track's notes would
    // miss it.
    moved.parts(TrackId::Melody)[0].notes[0].pitch = 61;
    auto quieter = song;
    quieter.parts(TrackId::Melody)[0].notes[0].gain = 0.5f;
    auto faster = song;
    faster.bpm = 121;
    for (const auto* changed : { &moved, &quieter, &faster })
        EXPECT_NE(notesSignature(*changed, 0), signature);

    // A part on another track must not affect a melody signature.
    auto otherTrack = song;
    otherTrack.parts(TrackId::Kick).push_back({});
    EXPECT_EQ(notesSignature(otherTrack, 0), signature);
}

TEST(NotesSignature, aPartOutsideTheMelodyTrackHasNone)
{
    const auto song = songWithOneMelodyPart();
    // The only valid index is 0; one past the end and a negative index both give an empty string.
    EXPECT_EQ(notesSignature(song, 1), "");
    EXPECT_EQ(notesSignature(song, -1), "");
}
