/*
 * Checks which notes a block of audio picks up from a looping song, at which sample they start and
 * in what order they stand. Gathered drives the whole-song scan and keeps a GatherPosition between
 * calls, so successive calls behave like successive blocks of one transport. ScanAndIndex sends
 * the same block through that scan and through a NoteStartIndex, and the scan serves as the
 * reference for the index. Gathered events point into the song's note vectors, so the tests
 * gather, then compare, and edit the song afterwards.
 */
#include "engine/event-gathering.h"
#include "render-test-songs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace render_test;

namespace
{
// One sample in beats at 120 BPM: two beats a second divided by the sample rate. Dividing a
// distance in beats by this gives a sample offset, so 0.02 beats come to 441 samples.
constexpr double kBeatsPerSample = 120.0 / 60.0 / kRate;

// Keeps the events and the position together across calls, because the position is what stops a
// note near a block border from being gathered twice. A test that wants an unrelated pass creates
// a second Gathered.
struct Gathered
{
    BlockEvents events;
    GatherPosition position;

    void gather(const Arrangement& song, double startBeat, const TrackFlags& audible = TrackFlags { true, true, true, true, true, true, true, true },
                const PartFlags& partMute = {})
    {
        gatherBlockEvents(events, song, audible, partMute, { startBeat, kBeatsPerSample, kBlock }, position);
        // Gathering leaves the events in gathering order. Sorting puts them in playing order,
        // which lets the tests name the first event by index 0.
        sortBlockEvents(events);
    }
};
} // namespace

TEST(EventGathering, NoteStartsLandOnTheirSampleAcrossTheLoopEndAndJustBeforeTheBlock)
{
    struct Case
    {
        TrackId track;
        int tick;
        double startBeat;
        int offset;
    };
    // A loop-start note in the block that crosses the loop end (beat 32 of 32) and a note
    // 0.00005 beats before the first block.
    const Case cases[] { { TrackId::Melody, 0, 31.98, 441 }, { TrackId::Kick, 960, 1.00005, 0 } };
    // Melody case: the loop end is 32 - 31.98 = 0.02 beats ahead, so tick 0 of the next pass falls
    // 441 samples into the block. Kick case: tick 960 is beat 1, about one sample before 1.00005,
    // and it is pulled to offset 0 instead of being lost.
    for (const auto& c : cases)
    {
        Arrangement song = emptySong();
        addNote(song, c.track, 0, c.tick, 480, 60, 100, -1.0f);
        Gathered g;
        g.gather(song, c.startBeat);
        ASSERT_EQ(g.events.count, 1) << c.startBeat;
        EXPECT_EQ(g.events.events[0].offset, c.offset) << c.startBeat;
        EXPECT_EQ(g.events.events[0].track, trackIndex(c.track));
    }
}

TEST(EventGathering, KickGoesBeforeSnareAtTheSameTickAndStoredOrderHoldsWithinATrack)
{
    Arrangement song = emptySong();
    // The snare is added first yet must come out last, so the order across tracks cannot be
    // insertion order. The two kicks on tick 960 differ only in velocity, which shows whether
    // their stored order of 100, then 80, survives the sort.
    addNote(song, TrackId::Snare, 0, 960, 120, 38, 100, -1.0f);
    addNote(song, TrackId::Kick, 0, 960, 120, 36, 100, -1.0f);
    // Beat 0.5 lies well before the block at 0.99, so this kick must stay out, although it is
    // stored between the two that are gathered.
    addNote(song, TrackId::Kick, 0, 480, 120, 36, 90, -1.0f);
    addNote(song, TrackId::Kick, 0, 960, 120, 36, 80, -1.0f);
    Gathered g;
    g.gather(song, 0.99);
    ASSERT_EQ(g.events.count, 3);
    EXPECT_EQ(g.events.events[0].track, 0);
    EXPECT_EQ(g.events.events[0].note->vel, 100);
    EXPECT_EQ(g.events.events[1].track, 0);
    EXPECT_EQ(g.events.events[1].note->vel, 80);
    EXPECT_EQ(g.events.events[2].track, 1);
    // Equal offsets show that the tie was broken by track and not by time.
    EXPECT_EQ(g.events.events[0].offset, g.events.events[2].offset);
    EXPECT_EQ(g.events.kickCount, 2);
}

TEST(EventGathering, ConsecutiveBlocksGatherEachNoteOnce)
{
    Arrangement song = emptySong();
    // Ends 0.00005 beats before the second block starts: inside the first block.
    const double secondStart = kBlock * kBeatsPerSample;
    // There are 960 ticks in a beat, and note starts are whole ticks, so the position is rounded
    // to the nearest one.
    const int tick = (int) std::lround((secondStart - 0.00005) * 960.0);
    addNote(song, TrackId::Kick, 0, tick, 120, 36, 100, -1.0f);
    Gathered g;
    int total = 0;
    // A block also looks slightly back past its own start. The position kept from the block before
    // tells it that this stretch is already covered, or a note there would count twice.
    for (int block = 0; block < 4; ++block)
    {
        g.gather(song, block * kBlock * kBeatsPerSample);
        total += g.events.count;
    }
    EXPECT_EQ(total, 1);
}

TEST(EventGathering, AJumpWithoutResetStillCatchesTheNoteBeforeTheBlock)
{
    Arrangement song = emptySong();
    addNote(song, TrackId::Kick, 0, 960, 120, 36, 100, -1.0f);
    Gathered g;
    // This block finds nothing but leaves the position far from beat 1. The next call does not
    // continue from it, so the look-back has to apply in full and catch the note 0.00005 beats
    // earlier.
    g.gather(song, 10.0);
    g.gather(song, 1.00005);
    EXPECT_EQ(g.events.count, 1);
}

TEST(EventGathering, SoloMuteAndRenderedPartsDecideWhatIsGathered)
{
    Arrangement song = emptySong();
    // One note on each of the eight tracks, plus one for the second melody part below, gives nine
    // candidates at tick 0.
    for (int t = 0; t < kTrackCount; ++t)
        addNote(song, static_cast<TrackId>(t), 0, 0, 120, 60, 100, -1.0f);
    addPart(song, TrackId::Melody, "pno-grand", "pad", 1.0f);
    addNote(song, TrackId::Melody, 1, 0, 120, 64, 100, -1.0f);
    // Giving a part an instrument buffer makes it a rendered part, whose notes are left out of
    // gathering.
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.1f, 100);

    TrackFlags soloHats {};
    soloHats[2] = true;
    Gathered g;
    // The first flags are mutes. Even with all of them set, a solo on track 2 lets that track
    // through and keeps the other seven out.
    g.gather(song, 0.0, audibleTracks(TrackFlags { true, true, true, true, true, true, true, true }, soloHats));
    ASSERT_EQ(g.events.count, 1);
    EXPECT_EQ(g.events.events[0].track, 2);

    PartFlags partMute {};
    partMute[0][0] = true;
    Gathered all;
    // With no mute and no solo every track is audible, so the nine notes lose just the kick's and
    // the first melody part's.
    all.gather(song, 0.0, audibleTracks({}, {}), partMute);
    // Kick muted by part, the rendered melody part skipped, its second part kept.
    ASSERT_EQ(all.events.count, 7);
    for (int i = 0; i < all.events.count; ++i)
    {
        const auto& event = all.events.events[(size_t) i];
        EXPECT_NE(event.track, 0);
        if (event.track == 6)
        {
            EXPECT_EQ(event.note->pitch, 64);
        }
    }
}

TEST(EventGathering, BlockLimitsDropLaterEventsAndKickOffsets)
{
    Arrangement song = emptySong();
    auto& kicks = song.tracks[0].notes;
    // Every note is a kick on tick 0, so one song overruns both limits: the events stop at theirs
    // with ten notes left over, and the kick offsets stop at their own.
    for (int i = 0; i < kMaxBlockEvents + 10; ++i)
        kicks.push_back(NoteEvent { 0, 10, 36, 100, 1, -1.0f, "kick", 1.0f });
    Gathered g;
    g.gather(song, 0.0);
    EXPECT_EQ(g.events.count, kMaxBlockEvents);
    EXPECT_EQ(g.events.kickCount, kMaxKickOffsets);
}

TEST(EventGathering, ChannelsMapToPartsAndTracksToVoiceKinds)
{
    // Channels count from 1 and parts from 0. Channels outside 1 to 8 are clamped, so 0 gives part
    // 0 and 12 gives part 7.
    EXPECT_EQ(partIndexOfChannel(0), 0);
    EXPECT_EQ(partIndexOfChannel(1), 0);
    EXPECT_EQ(partIndexOfChannel(8), 7);
    EXPECT_EQ(partIndexOfChannel(12), 7);
    // Track 7 shares kind 3 with track 3, and an index beyond the eight tracks falls back to kind
    // 0.
    const int kinds[] { 0, 1, 2, 3, 4, 5, 6, 3 };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(voiceKindOfTrack(t), kinds[t]);
    EXPECT_EQ(voiceKindOfTrack(9), 0);
}

namespace
{
// Gathers the same blocks twice, by the whole-song scan and through a note index, so that
// every block can be compared event by event.
struct ScanAndIndex
{
    Gathered scan;
    BlockEvents indexed;
    // The two paths need separate positions. With a shared one, the second gathering would find
    // the block already covered by the first.
    GatherPosition indexedPosition;
    NoteStartIndex index;

    // The reserve must cover the longest track in a test. Otherwise that track is scanned and the
    // comparison no longer exercises the index.
    explicit ScanAndIndex(int reservedNotes = 4096) { index.reserve(reservedNotes); }

    void gather(const Arrangement& song, double startBeat, double beatsPerSample, int numSamples,
                const TrackFlags& audible = TrackFlags { true, true, true, true, true, true, true, true },
                const PartFlags& partMute = {})
    {
        // No sort follows either gathering, so expectSame sees the raw order in which the two
        // paths found the notes.
        gatherBlockEvents(scan.events, song, audible, partMute, { startBeat, beatsPerSample, numSamples },
                          scan.position);
        gatherBlockEvents(indexed, song, audible, partMute, { startBeat, beatsPerSample, numSamples },
                          indexedPosition, index);
    }

    // Clears both positions together, as one reset of the transport. The index stays as it was
    // built and has to cope with the restart.
    void forgetPosition()
    {
        scan.position = {};
        indexedPosition = {};
    }

    // Both gatherings hold the same events in the same gathering order.
    void expectSame(const std::string& where) const
    {
        // A fatal assertion ends just this function, not the calling test. It comes before the
        // loop because one count is used to index both lists.
        ASSERT_EQ(indexed.count, scan.events.count) << where;
        for (int i = 0; i < indexed.count; ++i)
        {
            const auto& a = indexed.events[(size_t) i];
            const auto& b = scan.events.events[(size_t) i];
            // Notes are compared by address, so the song must not change between gather and this
            // call.
            EXPECT_EQ(a.note, b.note) << where << " event " << i;
            EXPECT_EQ(a.track, b.track) << where << " event " << i;
            EXPECT_EQ(a.offset, b.offset) << where << " event " << i;
            EXPECT_EQ(a.order, b.order) << where << " event " << i;
        }
        ASSERT_EQ(indexed.kickCount, scan.events.kickCount) << where;
        for (int k = 0; k < indexed.kickCount; ++k)
            EXPECT_EQ(indexed.kickOffsets[(size_t) k], scan.events.kickOffsets[(size_t) k]) << where;
    }
};

// A small deterministic generator for the randomised songs and transports below.
struct TestRandom
{
    uint32_t state = 12345u;
    int below(int limit)
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence repeats on every
        // run. The low eight bits are shifted away because they have a short period in a generator
        // of this form. The limit must be above zero, as it is the divisor.
        state = state * 1664525u + 1013904223u;
        return (int) ((state >> 8) % (uint32_t) limit);
    }
};

NoteEvent noteAt(int start, int channel, int pitch = 60)
{
    return NoteEvent { start, 120, pitch, 100, channel, -1.0f, {}, 1.0f };
}

// Notes in no order: many inside the loop, some past its end, some before its start, and some
// stacked on one tick.
Arrangement unsortedSong(TestRandom& random, int notesPerTrack)
{
    Arrangement song = emptySong();
    addPart(song, TrackId::Melody, "pno-grand", "lead", 1.0f);
    addPart(song, TrackId::Melody, "pno-grand", "pad", 1.0f);
    const int loopTicks = song.endTick();
    for (int t = 0; t < kTrackCount; ++t)
        for (int i = 0; i < notesPerTrack; ++i)
        {
            // The draw picks the placement: 0 gives loopTicks to 3 * loopTicks - 1, 1 gives
            // -loopTicks to -1, 2 gives a whole beat from 0 to 31, where notes pile up, and the
            // other seven values fall anywhere inside the loop.
            const int kind = random.below(10);
            const int start = kind == 0   ? loopTicks + random.below(2 * loopTicks)
                              : kind == 1 ? -1 - random.below(loopTicks)
                              : kind == 2 ? 960 * random.below(32)
                                          : random.below(loopTicks);
            song.tracks[(size_t) t].notes.push_back(noteAt(start, 1 + random.below(3), 40 + i % 40));
        }
    return song;
}

int timesGathered(const BlockEvents& events, int track, int pitch)
{
    int times = 0;
    for (int i = 0; i < events.count; ++i)
        if (events.events[(size_t) i].track == track && events.events[(size_t) i].note->pitch == pitch)
            ++times;
    return times;
}
} // namespace

TEST(EventGathering, TheNoteIndexGathersWhatTheWholeSongScanGathersBlockForBlock)
{
    TestRandom random;
    Arrangement song = unsortedSong(random, 120);
    const int loopTicks = song.endTick();
    ScanAndIndex both;
    double beat = 29.0;
    for (int block = 0; block < 3000; ++block)
    {
        // Length and tempo change with every block, from 1 to 1024 samples and from 40 to 239 BPM,
        // so neither path can rely on a constant step.
        const int numSamples = 1 + random.below(1024);
        const double beatsPerSample = (40 + random.below(200)) / 60.0 / kRate;
        TrackFlags audible {};
        PartFlags partMute {};
        for (int t = 0; t < kTrackCount; ++t)
        {
            audible[(size_t) t] = random.below(8) != 0;
            partMute[(size_t) t][(size_t) random.below(kPartsPerTrack)] = random.below(4) == 0;
        }
        both.gather(song, beat, beatsPerSample, numSamples, audible, partMute);
        both.expectSame("block " + std::to_string(block));
        // expectSame cannot end this test by itself, and after one mismatch the remaining blocks
        // would mostly add noise.
        if (testing::Test::HasFailure())
            return;
        // The transport moves on before the edits, so beat already names the start of the next
        // block when a note is placed relative to it.
        beat += numSamples * beatsPerSample;
        const int change = random.below(40);
        if (change == 0)
        {
            beat = random.below(6400) / 100.0; // a jump, with or without a reset
            if (random.below(2) == 0)
                both.forgetPosition();
        }
        else if (change == 1)
        {
            // A note moves to wherever the next blocks will look, the note count unchanged.
            auto& notes = song.tracks[(size_t) random.below(kTrackCount)].notes;
            // fmod folds the beat into the 32-beat loop: at beat 33.5 the note goes to tick 1440
            // plus 0 to 199.
            notes[(size_t) random.below((int) notes.size())].start
                = (int) std::lround(std::fmod(beat, 32.0) * 960.0) + random.below(200);
        }
        else if (change == 2)
        {
            auto& notes = song.tracks[(size_t) random.below(kTrackCount)].notes;
            // A track keeps at least one note, so below is never given a limit of zero when a note
            // is picked.
            if (random.below(2) == 0 && notes.size() > 1)
                notes.erase(notes.begin() + random.below((int) notes.size()));
            else
                notes.push_back(noteAt(random.below(loopTicks), 1 + random.below(3)));
        }
    }
}

TEST(EventGathering, TheNoteIndexKeepsEachNoteOnceAcrossTheLoopEndAndEditsBetweenBlocks)
{
    Arrangement song = emptySong();
    auto& melody = song.tracks[(size_t) trackIndex(TrackId::Melody)].notes;
    // Stored out of order, one past the loop end (plays at beat 1), one at the loop start.
    melody.push_back(noteAt(31 * 960 + 900, 1, 70));
    melody.push_back(noteAt(32 * 960 + 960, 1, 71));
    melody.push_back(noteAt(0, 1, 72));
    ScanAndIndex both;
    int seen[3] {};
    double beat = 31.0;
    // Beats 31..38 in 300 blocks. At block 150 a copy of the song with the first note moved just
    // ahead of the transport takes over, as the live engine sees every edit; at block 200 the
    // second note moves ahead in place, leaving every count and address as it was.
    Arrangement edited;
    const Arrangement* playing = &song;
    const auto moveAhead = [](Arrangement& target, size_t note, double fromBeat)
    { target.tracks[(size_t) trackIndex(TrackId::Melody)].notes[note].start = (int) std::lround(std::fmod(fromBeat + 0.25, 32.0) * 960.0); };
    for (int block = 0; block < 300; ++block, beat += kBlock * kBeatsPerSample)
    {
        if (block == 150)
        {
            // The copy holds its notes at new addresses, so whatever the index kept for the old
            // song no longer applies, although the counts match.
            edited = song;
            moveAhead(edited, 0, beat);
            playing = &edited;
        }
        if (block == 200)
            moveAhead(edited, 1, beat);
        both.gather(*playing, beat, kBeatsPerSample, kBlock);
        both.expectSame("block " + std::to_string(block));
        for (int pitch = 70; pitch <= 72; ++pitch)
            seen[pitch - 70] += timesGathered(both.indexed, 6, pitch);
    }
    // Pitch 70 plays at beat 31.9375 and again after its move at block 150. Pitch 71 plays at beat
    // 33, which is beat 1 of the loop, and again after block 200. Pitch 72 plays at beat 32 and
    // would return at beat 64, long after the run ends.
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 1);
}

TEST(EventGathering, TheNoteIndexLeavesOutMutedAndRenderedPartsAndStartsAfreshAfterAReset)
{
    Arrangement song = emptySong();
    addPart(song, TrackId::Melody, "pno-grand", "pad", 1.0f);
    addPart(song, TrackId::Melody, "pno-grand", "lead", 1.0f);
    auto& melody = song.tracks[(size_t) trackIndex(TrackId::Melody)].notes;
    // Three parts share one tick, stored in reverse part order. Channel 3 is part 2, muted below,
    // and channel 2 is part 1, rendered below, so pitch 61 on channel 1 is what remains.
    melody.push_back(noteAt(960, 3, 63));
    melody.push_back(noteAt(960, 2, 62));
    melody.push_back(noteAt(960, 1, 61));
    song.parts(TrackId::Melody)[1].instrument = constantAudio(0.1f, 100);
    PartFlags partMute {};
    partMute[6][2] = true;
    const TrackFlags all { true, true, true, true, true, true, true, true };
    ScanAndIndex both;
    both.gather(song, 0.999, kBeatsPerSample, kBlock, all, partMute);
    both.expectSame("first pass");
    ASSERT_EQ(both.indexed.count, 1);
    EXPECT_EQ(both.indexed.events[0].note->pitch, 61);

    // The next block finds nothing; after a reset the first block plays its notes again.
    both.gather(song, 0.999 + kBlock * kBeatsPerSample, kBeatsPerSample, kBlock, all, partMute);
    EXPECT_EQ(both.indexed.count, 0);
    both.forgetPosition();
    // Without part mutes pitch 63 joins pitch 61, while the rendered part stays out, hence two
    // events.
    both.gather(song, 0.999, kBeatsPerSample, kBlock, all);
    both.expectSame("after the reset");
    EXPECT_EQ(both.indexed.count, 2);
}

TEST(EventGathering, ATrackLongerThanTheIndexReserveIsScannedWhole)
{
    TestRandom random;
    const Arrangement song = unsortedSong(random, 40);
    // Forty notes per track exceed a reserve of 16. The index then leaves the track unbuilt and
    // gathering falls back to the scan instead of dropping notes.
    ScanAndIndex both(16);
    for (int block = 0; block < 400; ++block)
    {
        both.gather(song, block * kBlock * kBeatsPerSample, kBeatsPerSample, kBlock);
        both.expectSame("block " + std::to_string(block));
    }
    EXPECT_FALSE(both.index.tracks[0].built);
}
