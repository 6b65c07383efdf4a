/*
 * Gains, mutes and solos are checked here in the two places they live: the mix state and part bank
 * of a song, and the parts of a neural take. Both take a track and a part number, where part -1
 * means the whole track, and both hold gains between -24 and 12 dB. They differ on bad input,
 * since the song's stem gain turns NaN and infinity into a limit while a take ignores them. The
 * remaining tests cover the clearing of effect tails and the tempo looked up for a reference.
 */
#include "processor/song-mix-state.h"

#include "fx/layer-fx-bank.h"
#include "fx/mix-fx.h"
#include "fx/stem-fx-bank.h"
#include "online/chart-store.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The order of the pairs becomes the order of take.parts, so the tests can address a part by its
// index. Gains, mutes and solo flags keep their defaults.
NeuralResult takeOnTracks(std::initializer_list<std::pair<int, int>> keys)
{
    NeuralResult take;
    for (const auto& [track, part] : keys)
    {
        InstrumentPart instrumentPart;
        instrumentPart.track = track;
        instrumentPart.part = part;
        take.parts.push_back(instrumentPart);
    }
    return take;
}
} // namespace

TEST(SongMixState, stemGainsAreHeldToTheLaneRange)
{
    struct Case
    {
        float set;
        float stored;
    };
    // NaN has no nearest limit, so it is stored as the lowest gain, -24, which errs on the quiet
    // side. Infinity becomes 12 like any other value that is too high.
    const std::vector<Case> cases { { 20.0f, 12.0f }, { -40.0f, -24.0f }, { -3.5f, -3.5f }, { kNaN, -24.0f },
                                    { kInfinity, 12.0f } };
    for (const auto& testCase : cases)
    {
        SongMixState mix;
        setStemGainDb(mix, 3, testCase.set);
        EXPECT_EQ(stemGainDb(mix, 3), testCase.stored) << testCase.set;
    }
}

TEST(SongMixState, tracksAndPartsOutsideTheSongChangeNothingAndReadAsNeutral)
{
    SongMixState mix;
    // The valid track numbers end at 7, so 8 is the first one past the end.
    for (int track : { -1, 8, 100 })
    {
        setStemGainDb(mix, track, 6.0f);
        setMuted(mix, track, -1, true);
        setMuted(mix, track, 0, true);
        EXPECT_EQ(stemGainDb(mix, track), 0.0f);
        EXPECT_FALSE(isMuted(mix, track, -1));
    }
    setMuted(mix, 2, 8, true);
    EXPECT_FALSE(isMuted(mix, 2, 8));
    // The readers answer neutrally for bad indices, so a stray write could hide behind them.
    // Reading the arrays directly shows that no valid entry was changed.
    for (int track = 0; track < kMixTrackCount; ++track)
    {
        EXPECT_EQ(stemGainDb(mix, track), 0.0f);
        EXPECT_FALSE(mix.trackMuted[track]);
        for (bool muted : mix.partMuted[track])
            EXPECT_FALSE(muted);
    }
}

TEST(SongMixState, isMutedAnswersForTheTrackOrThePart)
{
    SongMixState mix;
    // A track mute and a part mute are separate flags. Part 0 of the muted track 5 still reads as
    // unmuted, so code that wants to know whether a part is audible has to ask for both.
    setMuted(mix, 5, -1, true);
    setMuted(mix, 2, 7, true);
    EXPECT_TRUE(isMuted(mix, 5, -1));
    EXPECT_FALSE(isMuted(mix, 5, 0));
    EXPECT_TRUE(isMuted(mix, 2, 7));
    EXPECT_FALSE(isMuted(mix, 2, -1));
    EXPECT_FALSE(isMuted(mix, 8, -1));
}

TEST(SongMixState, partGainsLiveInThePartBankIndexedByPartThenTrack)
{
    LayerFxBank bank;
    setPartGainDb(bank, 6, 1, -30.0f);
    // The array is indexed by part and then track, the reverse of the function's arguments: track
    // 6, part 1 is stored at [1][6]. Swapping them would still compile.
    EXPECT_EQ(bank.partGainDb[1][6], -24.0f);
    EXPECT_EQ(partGainDb(bank, 6, 1), -24.0f);
    setPartGainDb(bank, 6, 8, 5.0f);
    setPartGainDb(bank, 8, 1, 5.0f);
    // Unlike the mutes, a part gain has no whole-track entry, so part -1 is rejected here like
    // part 8.
    setPartGainDb(bank, 6, -1, 5.0f);
    EXPECT_EQ(partGainDb(bank, 6, 8), 0.0f);
    EXPECT_EQ(partGainDb(bank, -1, 0), 0.0f);
    EXPECT_EQ(partGainDb(bank, 6, 1), -24.0f);
}

TEST(SongMixState, aTakeStemGainSetsEveryPartsTrackGainAndLeavesTheirOwn)
{
    NeuralResult take = takeOnTracks({ { 2, -1 }, { 2, 0 }, { 2, 1 }, { 3, 0 } });
    // This part gets a gain of its own first, to show that the track gain is kept in a separate
    // field and does not overwrite it.
    take.parts[1].db = 4.0f;
    setTakeStemGainDb(take, 2, -6.0f);
    for (const auto& part : take.parts)
        EXPECT_EQ(part.groupDb, part.track == 2 ? -6.0f : 0.0f);
    EXPECT_EQ(take.parts[1].db, 4.0f);
    // Part -1 reads the track's groupDb, and a real part number reads that part's db.
    EXPECT_EQ(takePartGainDb(take, 2, -1), -6.0f);
    EXPECT_EQ(takePartGainDb(take, 2, 0), 4.0f);

    setTakeStemGainDb(take, 3, 20.0f);
    EXPECT_EQ(take.parts[3].groupDb, 12.0f);
    // In a take a non-finite gain is dropped and the earlier value stays, so -6 and 4 must survive
    // all three rounds.
    for (float notFinite : { kNaN, kInfinity, -kInfinity })
    {
        setTakeStemGainDb(take, 2, notFinite);
        setTakePartGainDb(take, 2, 0, notFinite);
    }
    EXPECT_EQ(takePartGainDb(take, 2, -1), -6.0f);
    EXPECT_EQ(takePartGainDb(take, 2, 0), 4.0f);
}

TEST(SongMixState, takePartGainsAndMutesAnswerOnlyForPartsTheTakeHas)
{
    NeuralResult take = takeOnTracks({ { 4, 0 }, { 4, 1 } });
    // The track mute and the part mute sit on different parts, so each answer below can come from
    // only one of them.
    take.parts[0].groupMute = true;
    take.parts[1].mute = true;
    setTakePartGainDb(take, 4, 1, -40.0f);
    EXPECT_EQ(take.parts[1].db, -24.0f);
    EXPECT_EQ(take.parts[0].db, 0.0f);

    // The take has no entry with part number -1, so the answer for the whole track is drawn from
    // its ordinary parts.
    EXPECT_TRUE(isTakeMuted(take, 4, -1));
    EXPECT_FALSE(isTakeMuted(take, 4, 0));
    EXPECT_TRUE(isTakeMuted(take, 4, 1));
    EXPECT_FALSE(isTakeMuted(take, 4, 5));
    // A track that the take lacks reads as unmuted with a gain of 0.
    EXPECT_FALSE(isTakeMuted(take, 9, -1));
    EXPECT_EQ(takePartGainDb(take, 9, -1), 0.0f);
    EXPECT_EQ(takePartGainDb(take, 4, 7), 0.0f);
}

TEST(SongMixState, aPartSoloKeepsThatPartAndItsWholeTrackAudible)
{
    // The list holds near misses: 1/1 shares the track, 0/2 shares the part number, and 7/-1 is
    // another whole track. The solo of 1/2 silences these three and leaves 1/2 and 1/-1 audible.
    NeuralResult take = takeOnTracks({ { 1, -1 }, { 1, 1 }, { 1, 2 }, { 0, 2 }, { 7, -1 } });
    SoloState solo;
    solo.parts[1][2] = true;
    applySolo(take, solo);
    for (const auto& part : take.parts)
        EXPECT_EQ(part.soloSilenced, !(part.track == 1 && (part.part == 2 || part.part == -1)))
            << part.track << "/" << part.part;
}

TEST(SongMixState, aVocalSoloAloneSilencesEveryTakePart)
{
    NeuralResult take = takeOnTracks({ { 0, -1 }, { 3, 0 }, { 7, 2 } });
    SoloState solo;
    // No take part belongs to a vocal, yet any active solo counts, so every part has to give way
    // to it.
    solo.vocals[4] = true;
    applySolo(take, solo);
    for (const auto& part : take.parts)
        EXPECT_TRUE(part.soloSilenced);
}

TEST(SongMixState, clearingEffectTailsSilencesAnEchoStillRinging)
{
    MixFx master;
    StemFxBank stems;
    master.prepare(512, 44100.0);
    stems.prepare(512, 44100.0);
    DelaySettings delay;
    // At 44100 Hz, 100 ms is 4410 samples. The feedback of 0.5 halves each repeat, so the echo is
    // still ringing after several of them.
    delay.timeMs = 100.0f;
    delay.mix = 1.0f;
    delay.feedback = 0.5f;
    master.setDelay(clampedDelaySettings(delay));

    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    block.setSample(0, 0, 1.0f);
    block.setSample(1, 0, 1.0f);
    // 40 blocks of 512 make 20480 samples, enough for repeats at 4410, 8820, 13230 and 17640. The
    // next is due at 22050, which falls in the second loop unless the tail is cleared.
    for (int round = 0; round < 40; ++round)
    {
        master.process(block);
        block.clear();
    }
    clearEffectTails(master, stems);
    float loudest = 0.0f;
    for (int round = 0; round < 40; ++round)
    {
        // The input is silent again before each block, so anything heard could only come from
        // state left inside the effects. Exact zero is demanded, not just a low level.
        block.clear();
        master.process(block);
        loudest = std::max(loudest, block.getMagnitude(0, 512));
    }
    EXPECT_EQ(loudest, 0.0f);
}

TEST(SongMixState, anEmptyReferenceHasNoLocalTempo)
{
    // The store's file sits in a fresh folder, so no chart can supply a tempo, and 0 is the answer
    // for none.
    ChartStore charts(sandbox::freshFolder("charts").getChildFile("charts.json"));
    EXPECT_EQ(localBpmForReference("", charts), 0);
    EXPECT_EQ(localBpmForReference("zz", charts), 0);
}
