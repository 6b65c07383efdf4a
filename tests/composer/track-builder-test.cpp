/*
 * Checks how a TrackBuilder collects parts and how commitTrackBuilder moves them into the song.
 * Parts are addressed by a note's channel, counted from one, so dropping empty parts at commit
 * also means renumbering the channels of the notes that stay.
 */
#include "composer-test-songs.h"
#include "composer/track-builder.h"

#include <gtest/gtest.h>

TEST(TrackBuilder, commitKeepsOnlyPartsWithNotesAndRenumbersTheirNotes)
{
    auto song = composertest::emptySong();
    TrackBuilder builder(song, TrackId::Snare);
    addBuilderPart(builder, "snare", 1.0f);
    addBuilderPart(builder, "clap", 0.72f);
    addBuilderPart(builder, "rim", 0.62f);
    EXPECT_EQ(builder.parts[1].name, "CLAP");
    EXPECT_EQ(builder.parts[1].colour, 0xFFFCD34Du);
    EXPECT_EQ(builder.parts[0].colour, trackColour(trackIndex(TrackId::Snare)));
    EXPECT_FLOAT_EQ(builder.parts[2].density, 0.55f);

    NoteEvent rim;
    rim.ch = 3;
    rim.start = 240;
    builder.parts[2].notes.push_back(rim);
    builder.pattern.notes.push_back(rim);
    // Channel 2 points at the clap part, which has no notes of its own, and channel 9 at no part.
    // Both strays must vanish, while the rim note moves from channel 3 to 1.
    NoteEvent stray;
    stray.ch = 2;
    builder.pattern.notes.push_back(stray);
    stray.ch = 9;
    builder.pattern.notes.push_back(stray);

    commitTrackBuilder(builder, song);
    const auto& parts = song.parts(TrackId::Snare);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].role, "rim");
    EXPECT_EQ(parts[0].notes[0].ch, 1);
    const auto& notes = song.tracks[static_cast<size_t>(trackIndex(TrackId::Snare))].notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start, 240);
    EXPECT_EQ(notes[0].ch, 1);
}

TEST(TrackBuilder, partListGrowsPastItsFirstRoom)
{
    auto song = composertest::emptySong();
    TrackBuilder builder(song, TrackId::Perc);
    EXPECT_GE(builder.parts.capacity(), 8u);
    for (int index = 0; index < 20; ++index)
        addBuilderPart(builder, "shaker", 0.5f);
    EXPECT_EQ(builder.parts.size(), 20u);
}
