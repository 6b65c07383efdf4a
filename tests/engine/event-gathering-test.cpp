#include "engine/event-gathering.h"
#include "render-test-songs.h"

#include <gtest/gtest.h>

using namespace render_test;

namespace
{
constexpr double kBeatsPerSample = 120.0 / 60.0 / kRate;

struct Gathered
{
    BlockEvents events;
    GatherPosition position;

    void gather(const Arrangement& song, double startBeat, const TrackFlags& audible = TrackFlags { true, true, true, true, true, true, true, true },
                const PartFlags& partMute = {})
    {
        gatherBlockEvents(events, song, audible, partMute, { startBeat, kBeatsPerSample, kBlock }, position);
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
    addNote(song, TrackId::Snare, 0, 960, 120, 38, 100, -1.0f);
    addNote(song, TrackId::Kick, 0, 960, 120, 36, 100, -1.0f);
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
    EXPECT_EQ(g.events.events[0].offset, g.events.events[2].offset);
    EXPECT_EQ(g.events.kickCount, 2);
}

TEST(EventGathering, ConsecutiveBlocksGatherEachNoteOnce)
{
    Arrangement song = emptySong();
    // Ends 0.00005 beats before the second block starts: inside the first block.
    const double secondStart = kBlock * kBeatsPerSample;
    const int tick = (int) std::lround((secondStart - 0.00005) * 960.0);
    addNote(song, TrackId::Kick, 0, tick, 120, 36, 100, -1.0f);
    Gathered g;
    int total = 0;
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
    g.gather(song, 10.0);
    g.gather(song, 1.00005);
    EXPECT_EQ(g.events.count, 1);
}

TEST(EventGathering, SoloMuteAndRenderedPartsDecideWhatIsGathered)
{
    Arrangement song = emptySong();
    for (int t = 0; t < kTrackCount; ++t)
        addNote(song, static_cast<TrackId>(t), 0, 0, 120, 60, 100, -1.0f);
    addPart(song, TrackId::Melody, "pno-grand", "pad", 1.0f);
    addNote(song, TrackId::Melody, 1, 0, 120, 64, 100, -1.0f);
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.1f, 100);

    TrackFlags soloHats {};
    soloHats[2] = true;
    Gathered g;
    g.gather(song, 0.0, audibleTracks(TrackFlags { true, true, true, true, true, true, true, true }, soloHats));
    ASSERT_EQ(g.events.count, 1);
    EXPECT_EQ(g.events.events[0].track, 2);

    PartFlags partMute {};
    partMute[0][0] = true;
    Gathered all;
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
    for (int i = 0; i < kMaxBlockEvents + 10; ++i)
        kicks.push_back(NoteEvent { 0, 10, 36, 100, 1, -1.0f, "kick", 1.0f });
    Gathered g;
    g.gather(song, 0.0);
    EXPECT_EQ(g.events.count, kMaxBlockEvents);
    EXPECT_EQ(g.events.kickCount, kMaxKickOffsets);
}

TEST(EventGathering, ChannelsMapToPartsAndTracksToVoiceKinds)
{
    EXPECT_EQ(partIndexOfChannel(0), 0);
    EXPECT_EQ(partIndexOfChannel(1), 0);
    EXPECT_EQ(partIndexOfChannel(8), 7);
    EXPECT_EQ(partIndexOfChannel(12), 7);
    const int kinds[] { 0, 1, 2, 3, 4, 5, 6, 3 };
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(voiceKindOfTrack(t), kinds[t]);
    EXPECT_EQ(voiceKindOfTrack(9), 0);
}
