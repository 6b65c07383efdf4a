/*
 * Checks the rules between the mixing controls and the processor as plain functions, with no
 * window and no audio running. Channel and part numbers turn into titles, banks and effect chains,
 * and module states and resets turn into lists of parameter writes. In such a write the last field
 * tells a plain value (true) from a normalised one (false), and the position in the list matters
 * because the tests read entries by index.
 */
#include "editor/composer-switches.h"
#include "editor/mix-binding-rules.h"

#include <gtest/gtest.h>

using panelparameters::ParameterWrite;

TEST(MixBindingRules, fxWindowsAreNamedAfterTheirChannel)
{
    struct Case
    {
        int track;
        int part;
        const char* vocalName;
        const char* expected;
    };
    // Parts count from 0 with -1 for none, and the title adds one: part 2 of track 5 reads "BASS /
    // part 3". Track 100 shows the vocal name it is given, and a number with no name of its own
    // gives an empty title.
    const Case cases[] {
        { -1, -1, "", "MASTER" },
        { 0, -1, "", "KICK" },
        { 4, -1, "", "808s" },
        { 6, 0, "", "MELODY / part 1" },
        { 5, 2, "", "BASS / part 3" },
        { 100, -1, "VOCALS", "VOCALS" },
        { 103, -1, "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mixbinding::fxWindowName(c.track, c.part, c.vocalName), c.expected) << c.track << "/" << c.part;
}

TEST(MixBindingRules, partsBeyondTheLastBankShareIt)
{
    // The bank is the part number held to 0..7, so "no part" uses bank 0 and part 12 shares bank
    // 7.
    EXPECT_EQ(mixbinding::layerBankFor(-1), 0);
    EXPECT_EQ(mixbinding::layerBankFor(2), 2);
    EXPECT_EQ(mixbinding::layerBankFor(7), 7);
    EXPECT_EQ(mixbinding::layerBankFor(12), 7);
}

TEST(MixBindingRules, theMasterEqMirrorsOnlyTheBandsItHasWithQHeldTo8)
{
    ParametricEqState eq;
    eq.bands[0] = { eqtype::lowShelf, 90.0f, 3.0f, 12.0f, 0, false };
    eq.bands[1] = { eqtype::bell, 2000.0f, -4.0f, 0.05f, 0, false };
    eq.bands[2] = { eqtype::highShelf, 9000.0f, 1.5f, 0.7f, 0, false };

    // The bands are already filled in, so an empty result shows that the count decides and not the
    // contents.
    eq.numBands = 0;
    EXPECT_TRUE(mixbinding::masterEqMirror(eq).empty());

    eq.numBands = 1;
    // Q 12 is written as 8, the upper limit.
    const std::vector<ParameterWrite> lowOnly { { "fxEqLowFreq", 90.0f, true },
                                                { "fxEqLowGain", 3.0f, true },
                                                { "fxEqLowQ", 8.0f, true } };
    EXPECT_EQ(mixbinding::masterEqMirror(eq), lowOnly);

    // Five bands still give 3 * 3 = 9 writes, since only low, mid and high have parameters. Entry
    // 5 is the mid band's Q, raised from 0.05 to 0.1.
    eq.numBands = 5;
    const auto all = mixbinding::masterEqMirror(eq);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[5], (ParameterWrite { "fxEqMidQ", 0.1f, true }));
    EXPECT_EQ(all[6], (ParameterWrite { "fxEqHighFreq", 9000.0f, true }));
    EXPECT_EQ(all[8], (ParameterWrite { "fxEqHighQ", 0.7f, true }));
}

TEST(MixBindingRules, resetsWriteTheirSwitchesNormalisedTheRestAsPlainValuesAndClearTheirOwnStage)
{
    const auto delay = mixbinding::masterResetWrites(mixbinding::MasterModule::delay);
    ASSERT_EQ(delay.size(), 11u);
    EXPECT_EQ(delay.front(), (ParameterWrite { "fxDelayTime", 375.0f, true }));
    // Ping-pong is a switch, so its 0 is normalised, while the time before it is a plain 375.
    EXPECT_EQ(delay[8], (ParameterWrite { "fxDelayPingPong", 0.0f, false }));
    EXPECT_EQ(delay.back(), (ParameterWrite { "fxDelayDivision", 3.0f, true }));

    const auto limiter = mixbinding::masterResetWrites(mixbinding::MasterModule::limiter);
    ASSERT_EQ(limiter.size(), 10u);
    EXPECT_EQ(limiter[6], (ParameterWrite { "fxLimitTruePeak", 1.0f, false }));
    EXPECT_EQ(limiter.back(), (ParameterWrite { "fxLimitThresh", -0.5f, true }));

    EXPECT_EQ(mixbinding::masterResetWrites(mixbinding::MasterModule::compressor).size(), 8u);
    EXPECT_EQ(mixbinding::masterResetWrites(mixbinding::MasterModule::reverb).size(), 14u);

    // Zero means that no stage has to be cleared for the compressor.
    EXPECT_EQ(mixbinding::masterResetClears(mixbinding::MasterModule::compressor), 0);
    EXPECT_EQ(mixbinding::masterResetClears(mixbinding::MasterModule::delay), fxstage::delay);
    EXPECT_EQ(mixbinding::masterResetClears(mixbinding::MasterModule::reverb), fxstage::reverb);
    EXPECT_EQ(mixbinding::masterResetClears(mixbinding::MasterModule::limiter), fxstage::limiter);
}

TEST(MixBindingRules, stemMetersReadThePartBankChainOrTheStemChainAndRestOutsideTheTracks)
{
    StemFxBank stems;
    LayerFxBank layers;
    // Addresses are compared, so the meter must read the chain itself and not a copy. Part 9 falls
    // back to bank 7, and track 8 lies past the last chain.
    EXPECT_EQ(mixbinding::stemMeterChain(stems, layers, 5, -1), &stems.chains[5]);
    EXPECT_EQ(mixbinding::stemMeterChain(stems, layers, 5, 2), &layers.banks[2].chains[5]);
    EXPECT_EQ(mixbinding::stemMeterChain(stems, layers, 5, 9), &layers.banks[7].chains[5]);
    EXPECT_EQ(mixbinding::stemMeterChain(stems, layers, 8, -1), nullptr);

    // A null chain is valid input and yields a resting meter, so callers can pass on the lookup's
    // result unchecked.
    const auto resting = mixbinding::compMeters(nullptr);
    EXPECT_EQ(resting.gainReductionDb, 0.0f);
    EXPECT_EQ(resting.inputDb, -100.0f);
    EXPECT_EQ(resting.historyCount, 0);
    EXPECT_EQ(mixbinding::limiterMeters(nullptr).historyCount, 0);
    EXPECT_EQ(mixbinding::compMeters(&stems.chains[0]).historyCount, fxHistoryLength);
}

TEST(MixBindingRules, theWindowTurnsOnPerformersSlotBTheTraceAndPhaseA)
{
    ListeningSwitches switches;
    // Set to false first, so the final true can only come from the call.
    switches.hipHopPhaseA = false;
    applyWindowComposerSwitches(switches);
    EXPECT_EQ(switches.performanceEngineMode, 3);
    EXPECT_TRUE(switches.listenSlotB);
    EXPECT_TRUE(switches.newEngineEnabled);
    EXPECT_TRUE(switches.hipHopPhaseA);
}
