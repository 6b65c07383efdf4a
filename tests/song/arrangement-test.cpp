/*
 * Pins the song model: its starting values, how parts and notes are added, track labels and
 * colours, copying, note ordering and the mode table. A note added through addNote is stored
 * twice, once in the chosen part and once in a track found by id, so tests that expect a
 * particular track call labelTracks first to hand out the ids. A part has to be added before its
 * notes, because addNote addresses it by index and takes the note's patch and gain from it. The
 * tests share no state.
 */
#include "song/arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(Arrangement, newSongHasTheDefaults)
{
    Arrangement song;
    EXPECT_EQ(song.bpm, 140);
    EXPECT_EQ(song.bars, 8);
    EXPECT_FALSE(song.fullSong);
    EXPECT_EQ(song.songFormVersion, 0);
    EXPECT_EQ(song.ppq, 960);
    EXPECT_EQ(song.rootNote, 0);
    EXPECT_TRUE(song.isMinor);
    EXPECT_EQ(song.scaleName, "Natural Minor");
    EXPECT_EQ(song.family, "trap");
    EXPECT_EQ(song.progressionName, "i-VI-III-VII");
    EXPECT_EQ(song.seed, 1);
    EXPECT_EQ(song.degrees, (std::array<int32_t, 4> { 0, 5, 3, 6 }));
    EXPECT_FALSE(song.uses808);
    EXPECT_FALSE(song.aiAssisted);
    // Eight bars of four beats at 960 ticks a beat: 8 * 4 * 960 = 30720. The cases at the song end
    // further down depend on this number.
    EXPECT_EQ(song.endTick(), 30720);
    // Until labelTracks runs, each track carries the Kick id, so a search by id can match no other
    // kind of track.
    for (const auto& track : song.tracks)
    {
        EXPECT_EQ(track.id, TrackId::Kick);
        EXPECT_TRUE(track.name.isEmpty());
        EXPECT_EQ(track.colour, 0xFFE85D04u);
        EXPECT_TRUE(track.notes.empty());
        EXPECT_FALSE(track.muted);
    }
    for (const auto& parts : song.trackParts)
        EXPECT_TRUE(parts.empty());
}

TEST(Arrangement, addPartFillsNameRoleAndGainAndLeavesTheRestAtDefaults)
{
    Arrangement song;
    addPart(song, TrackId::Melody, "pno-grand", "lead", 0.6f);
    // A null instrument id and an empty role still add a part; both strings simply end up empty.
    addPart(song, TrackId::Melody, nullptr, "", 0.5f);

    // ASSERT ends the test on a wrong count, so the indexing below can't read past the end of the
    // list.
    ASSERT_EQ(song.parts(TrackId::Melody).size(), 2u);
    const auto& part = song.parts(TrackId::Melody)[0];
    EXPECT_EQ(part.instId, "pno-grand");
    EXPECT_EQ(part.name, "pno-grand");
    EXPECT_EQ(part.role, "lead");
    EXPECT_FLOAT_EQ(part.gain, 0.6f);
    EXPECT_FLOAT_EQ(part.density, 0.55f);
    EXPECT_EQ(part.registerShift, 0);
    EXPECT_EQ(part.colour, 0xFFFB7185u);
    EXPECT_TRUE(part.layerRole.isEmpty());
    EXPECT_EQ(part.instrument, nullptr);

    const auto& blank = song.parts(TrackId::Melody)[1];
    EXPECT_TRUE(blank.instId.isEmpty());
    EXPECT_TRUE(blank.role.isEmpty());
}

TEST(Arrangement, addNoteStandsInThePartAndInItsTrack)
{
    Arrangement song;
    // Without the ids, Hats would match no track and the note would land in the last track instead
    // of index 2.
    labelTracks(song);
    addPart(song, TrackId::Hats, "hat", "hat_closed", 0.7f);
    addNote(song, TrackId::Hats, 0, 240, 120, 42, 90, -1.0f);

    const auto& partNotes = song.parts(TrackId::Hats)[0].notes;
    ASSERT_EQ(partNotes.size(), 1u);
    // The channel is the part's index plus one, so part 0 gives 1. The patch id and gain were
    // never passed to addNote; they come from the part.
    EXPECT_EQ(partNotes[0].ch, 1);
    EXPECT_EQ(partNotes[0].patchId, "hat");
    EXPECT_FLOAT_EQ(partNotes[0].gain, 0.7f);
    EXPECT_FLOAT_EQ(partNotes[0].slide, -1.0f);

    ASSERT_EQ(song.tracks[2].notes.size(), 1u);
    EXPECT_EQ(song.tracks[2].notes[0], partNotes[0]);
}

TEST(Arrangement, addNoteAtAndAcrossTheSongEnd)
{
    struct Case
    {
        int start, dur;
        bool added;
        int storedDur;
    };
    // The end tick is exclusive: a note starting at 30720 or later is dropped, and one that starts
    // earlier is cut to fit. Starting at 30700 with length 480 leaves 30720 - 30700 = 20 ticks,
    // while 30719 with length 1 just fits unchanged.
    const Case cases[] = {
        { 30720, 480, false, 0 },
        { 40000, 10, false, 0 },
        { 30700, 480, true, 20 },
        { 30719, 1, true, 1 },
        { 0, 480, true, 480 },
    };
    for (const auto& c : cases)
    {
        Arrangement song;
        labelTracks(song);
        addPart(song, TrackId::Bass, "bass", "bass", 0.8f);
        addNote(song, TrackId::Bass, 0, c.start, c.dur, 36, 100, -1.0f);
        const auto& notes = song.parts(TrackId::Bass)[0].notes;
        ASSERT_EQ(notes.size(), c.added ? 1u : 0u) << c.start;
        // A dropped note must be missing from the track as well as the part, or the two copies
        // would disagree.
        EXPECT_EQ(song.tracks[5].notes.size(), notes.size());
        if (c.added)
        {
            EXPECT_EQ(notes[0].dur, c.storedDur) << c.start;
        }
    }
}

TEST(Arrangement, secondPartNotesCarryChannelTwo)
{
    Arrangement song;
    labelTracks(song);
    addPart(song, TrackId::Snare, "snare", "snare", 0.8f);
    addPart(song, TrackId::Snare, "clap", "clap", 0.8f);
    addNote(song, TrackId::Snare, 1, 960, 240, 39, 100, -1.0f);
    EXPECT_EQ(song.parts(TrackId::Snare)[1].notes[0].ch, 2);
}

TEST(Arrangement, addNoteFallsBackToTheLastTrackWhenNoIdMatches)
{
    Arrangement song; // every track id is still 0 (KICK)
    addPart(song, TrackId::Perc, "perc", "perc", 0.8f);
    // No track has the Perc id, so the note goes to index 7 and not to index 3, where labelTracks
    // would have put Perc.
    addNote(song, TrackId::Perc, 0, 0, 100, 60, 100, -1.0f);
    EXPECT_TRUE(song.tracks[3].notes.empty());
    EXPECT_EQ(song.tracks[7].notes.size(), 1u);

    addPart(song, TrackId::Kick, "kick", "kick", 0.8f);
    // Now each track matches, and the first match wins: the note goes to index 0 rather than to
    // the fallback.
    addNote(song, TrackId::Kick, 0, 0, 100, 36, 100, -1.0f);
    EXPECT_EQ(song.tracks[0].notes.size(), 1u);
}

TEST(Arrangement, trackColoursAndLabels)
{
    struct Case
    {
        int index;
        uint32_t colour;
        const char* label;
    };
    // Index 8 has a label and colour of its own although notes without a match stop at 7. From 9
    // upwards any index gets plain white and an empty label, not a null pointer, so callers can
    // print it directly.
    const Case cases[] = {
        { 0, 0xFFFF4D1C, "KICK" },      { 1, 0xFFF5C542, "SNARE" }, { 2, 0xFF7DD3C0, "HATS" },
        { 3, 0xFFC084FC, "PERC" },      { 4, 0xFFFF8A3D, "808s" },  { 5, 0xFF60A5FA, "BASS" },
        { 6, 0xFFFB7185, "MELODY" },    { 7, 0xFFA7B4FF, "FX SAMPLES" }, { 8, 0xFFF2EDE6, "MIX" },
        { 9, 0xFFFFFFFF, "" },          { 1000, 0xFFFFFFFF, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(trackColour(c.index), c.colour) << c.index;
        EXPECT_STREQ(trackLabel(c.index), c.label) << c.index;
    }
}

TEST(Arrangement, labelTracksSetsIdsNamesAndColours)
{
    Arrangement song;
    labelTracks(song);
    for (int i = 0; i < kTrackCount; ++i)
    {
        // trackIndex has to undo the id given to each slot, since the other tests find a track's
        // notes by its fixed position.
        EXPECT_EQ(trackIndex(song.tracks[static_cast<size_t>(i)].id), i);
        EXPECT_EQ(song.tracks[static_cast<size_t>(i)].name, juce::String(trackLabel(i)));
        EXPECT_EQ(song.tracks[static_cast<size_t>(i)].colour, trackColour(i));
    }
}

TEST(Arrangement, copiesShareOneRenderedInstrument)
{
    Arrangement song;
    addPart(song, TrackId::Melody, "pno-grand", "lead", 0.8f);
    auto instrument = std::make_shared<RenderedInstrument>();
    instrument->name = "Test Synth";
    song.parts(TrackId::Melody)[0].instrument = instrument;

    Arrangement copy = song;
    EXPECT_EQ(copy.parts(TrackId::Melody)[0].instrument.get(), instrument.get());
    // The three owners are the local pointer, the part in song and the part in copy. A deep copy
    // of the instrument would leave the count at 2.
    EXPECT_EQ(instrument.use_count(), 3);

    Arrangement moved = std::move(copy);
    EXPECT_EQ(moved.parts(TrackId::Melody)[0].instrument.get(), instrument.get());
    // Moving hands over copy's reference instead of adding one; a move that fell back to copying
    // would show 4.
    EXPECT_EQ(instrument.use_count(), 3);

    copy = song;
    // Only the instrument is shared. Notes belong to each copy, so adding one here must leave song
    // untouched.
    copy.parts(TrackId::Melody)[0].notes.push_back({});
    EXPECT_TRUE(song.parts(TrackId::Melody)[0].notes.empty());
}

TEST(Arrangement, noteStartOrderIsStable)
{
    std::vector<NoteEvent> notes;
    for (int pitch : { 40, 41, 42 })
        notes.push_back({ 480, 10, pitch, 100, 1, -1.0f, {}, 1.0f });
    // Puts an early note between equal starts, so sorting has to move it past pitch 40 without
    // disturbing the order 40, 41, 42.
    notes.insert(notes.begin() + 1, NoteEvent { 0, 10, 99, 100, 1, -1.0f, {}, 1.0f });
    notes.push_back({ 240, 10, 50, 100, 1, -1.0f, {}, 1.0f });
    // The lowest pitch is added last and must stay last among the notes at 480, which shows that
    // pitch doesn't break ties.
    notes.push_back({ 480, 10, 30, 100, 1, -1.0f, {}, 1.0f });

    noteStartOrder(notes);
    std::vector<std::pair<int, int>> order;
    for (const auto& n : notes)
        order.emplace_back(n.start, n.pitch);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>> { { 0, 99 }, { 240, 50 }, { 480, 40 }, { 480, 41 }, { 480, 42 }, { 480, 30 } }));
}

TEST(Arrangement, noteStartOrderMatchesAStableSortForAnyNumberOfOrderedRuns)
{
    // Lists joined from ordered runs (as parts are joined into a track), with many equal
    // starts; the pitch numbers the notes so that any change of order among equals shows.
    uint32_t state = 12345u;
    const auto next = [&state](int below) {
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat quickly in this kind of generator, then reduces
        // the rest to 0 up to below - 1.
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(below));
    };
    // Zero covers the empty list and one covers input that is already in order. A run can also be
    // empty, since next(12) may return 0.
    for (int runs : { 0, 1, 2, 3, 5, 16, 17, 40 })
    {
        std::vector<NoteEvent> notes;
        for (int run = 0; run < runs; ++run)
        {
            int start = next(4) * 120;
            for (int count = next(12); count > 0; --count)
            {
                notes.push_back({ start, 10, static_cast<int>(notes.size()), 100, 1, -1.0f, {}, 1.0f });
                // The step may be 0, so equal starts occur within a run as well as between runs,
                // but it is never negative, which keeps each run ordered.
                start += next(3) * 120;
            }
        }
        // The copy is taken before sorting so that both sorts start from the same order.
        auto expected = notes;
        std::stable_sort(expected.begin(), expected.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
        noteStartOrder(notes);
        EXPECT_EQ(notes, expected) << runs << " runs";
    }
}

TEST(Arrangement, modeTable)
{
    EXPECT_STREQ(modeInfo(0).name, "Major");
    EXPECT_STREQ(modeInfo(5).name, "Minor Pentatonic");
    EXPECT_EQ(modeInfo(5).count, 5);
    EXPECT_EQ(modeInfo(7).steps[3], 6);
    EXPECT_STREQ(modeInfo(8).name, "Minor");
    // An index outside the table, above or below, falls back to the name "Minor" with the steps of
    // index 1.
    EXPECT_STREQ(modeInfo(-1).name, "Minor");
    EXPECT_EQ(modeInfo(-1).steps, modeInfo(1).steps);
}
