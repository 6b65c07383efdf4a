/*
 * Checks the edits that an effects panel makes to one channel's StemFxParams: presets, commits of
 * control values, stage resets and equaliser band changes. Each edit must leave two views in step,
 * the detailed values and the simple knob that sums them up, so most tests read both after a
 * single call. The tables hold ordinary rows next to values at or beyond the limits, and starting
 * values are often set wrong on purpose so that an untouched field shows. No bank or audio is
 * involved.
 */
#include "fx/stem-fx-edits.h"

#include "fx/fx-settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Allows for float rounding where a knob is the quotient of a mix and its full-scale value.
constexpr float tolerance = 1.0e-5f;
} // namespace

TEST(StemFxEdits, delayPresetsKeepTheKickAnd808EchoesLightButTheirKnobsShowThePreset)
{
    struct Case
    {
        const char* preset;
        TrackId channel;
        float mix;
        float knob;
    };
    // The knob is the preset's own mix over 0.42, held to 1, even where the stored mix is lowered.
    // On the kick 1/8 ECHO stores 0.15 but shows 0.22 / 0.42, about 0.52; working back from 0.15
    // would show about 0.36. THROW gives 0.45 / 0.42 and stops at 1. SLAP, 1/4 ECHO, THROW and
    // AMBIENT keep their full mix even on the kick or 808.
    const Case cases[] = {
        { "1/8 ECHO", TrackId::Kick, 0.15f, 0.22f / 0.42f },
        { "1/8 ECHO", TrackId::Snare, 0.22f, 0.22f / 0.42f },
        { "1/8 DOTTED", TrackId::Eight08s, 0.15f, 0.24f / 0.42f },
        { "1/4 ECHO", TrackId::Eight08s, 0.20f, 0.20f / 0.42f },
        { "SLAP", TrackId::Kick, 0.18f, 0.18f / 0.42f },
        { "THROW", TrackId::Kick, 0.45f, 1.0f },
        { "AMBIENT", TrackId::Eight08s, 0.32f, 0.32f / 0.42f },
        { "DEFAULT", TrackId::Melody, 0.0f, 0.0f },
        { "DEFAULT", TrackId::Kick, 0.0f, 0.0f },
        { "WIDE ECHO", TrackId::Bass, 0.24f, 0.24f / 0.42f },
    };
    for (const auto& c : cases)
    {
        StemFxParams p;
        // Starts bypassed, so the check below proves that choosing a preset switches the stage on.
        p.delayBypass = true;
        applyStemDelayPreset(p, c.preset, c.channel);
        SCOPED_TRACE(juce::String(c.preset) + " on " + trackLabel(trackIndex(c.channel)));
        EXPECT_NEAR(p.delayMix, c.mix, tolerance);
        EXPECT_NEAR(p.delay, c.knob, tolerance);
        EXPECT_FALSE(p.delayBypass);
    }
}

TEST(StemFxEdits, aDelayPresetStoresItsWholeStage)
{
    StemFxParams p;
    applyStemDelayPreset(p, "DARK ECHO", TrackId::Melody);
    EXPECT_TRUE(p.delaySync);
    EXPECT_EQ(p.delayDivision, 8);
    EXPECT_FLOAT_EQ(p.delayFeedback, 0.48f);
    EXPECT_FLOAT_EQ(p.delayLowCut, 180.0f);
    EXPECT_FLOAT_EQ(p.delayHighCut, 3200.0f);

    // Applied over DARK ECHO without a reset, so each value checked has to replace the one left by
    // the first preset, and sync has to go off for the 420 ms time.
    applyStemDelayPreset(p, "THROW", TrackId::Melody);
    EXPECT_FALSE(p.delaySync);
    EXPECT_FLOAT_EQ(p.delayTime, 420.0f);
    EXPECT_FLOAT_EQ(p.delayLowCut, 90.0f);
    EXPECT_FLOAT_EQ(p.delayHighCut, 6500.0f);
}

TEST(StemFxEdits, reverbPresetsAreDrierOnAChannelAndDriestOnTheKickAnd808)
{
    struct Case
    {
        const char* preset;
        TrackId channel;
        float wet;
        float knob;
    };
    // As with the delay, the knob follows the preset and not the lowered mix: DREAM stores 0.08 on
    // the kick but shows 0.18 / 0.55, about 0.33, the same as on the melody.
    const Case cases[] = {
        { "DREAM", TrackId::Melody, 0.18f, 0.18f / 0.55f },
        { "DREAM", TrackId::Kick, 0.08f, 0.18f / 0.55f },
        { "AMBIENT", TrackId::Melody, 0.22f, 0.22f / 0.55f },
        { "VOCAL PLATE", TrackId::Eight08s, 0.08f, 0.18f / 0.55f },
        { "TIGHT ROOM", TrackId::Snare, 0.14f, 0.14f / 0.55f },
        { "DEFAULT", TrackId::Melody, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        StemFxParams p;
        // Bypass and sync both start on, so the preset has to clear them itself.
        p.reverbBypass = true;
        p.reverbSync = true;
        applyStemReverbPreset(p, c.preset, c.channel);
        SCOPED_TRACE(juce::String(c.preset) + " on " + trackLabel(trackIndex(c.channel)));
        EXPECT_NEAR(p.reverbWet, c.wet, tolerance);
        EXPECT_NEAR(p.reverb, c.knob, tolerance);
        EXPECT_FALSE(p.reverbBypass);
        EXPECT_FALSE(p.reverbSync);
        EXPECT_EQ(p.reverbDivision, 1);
    }
}

TEST(StemFxEdits, theDefaultReverbPresetCutsAt80HzWhileResetReturnsTheChannelsOwn120Hz)
{
    StemFxParams p;
    // Differs from both 80 and 120, so either result must have been written by the call under
    // test.
    p.reverbLowCut = 500.0f;
    applyStemReverbPreset(p, "default", TrackId::Snare);
    EXPECT_FLOAT_EQ(p.reverbLowCut, 80.0f);
    EXPECT_FLOAT_EQ(p.reverbWet, 0.0f);

    // Moves the type away from room first; otherwise the check after the reset could pass without
    // the reset doing anything.
    applyStemReverbPreset(p, "SHORT VERB", TrackId::Snare);
    EXPECT_EQ(p.reverbType, reverbtype::chamber);
    resetStemReverb(p);
    EXPECT_FLOAT_EQ(p.reverbLowCut, 120.0f);
    EXPECT_EQ(p.reverbType, reverbtype::room);
    EXPECT_FLOAT_EQ(p.reverbPreDelayMs, 12.0f);
    EXPECT_FLOAT_EQ(p.reverbWet, 0.0f);
    EXPECT_FLOAT_EQ(p.reverb, 0.0f);
}

TEST(StemFxEdits, limiterPresetsDriveAChannelAtMost3dBAndDefaultIsTheChannelsOwnLimiter)
{
    struct Case
    {
        const char* preset;
        float input;
        float ceiling;
        float release;
        bool truePeak;
        bool autoRelease;
    };
    // Threshold and knob both follow from the input gain, with 6 dB as full scale. GENTLE CONTROL
    // at 1.5 dB gives a knob of 0.25 and a threshold of -0.5 - 3.5 * 0.25 = -1.375 dB. The 3 dB
    // maximum therefore leaves the knob at half way.
    const Case cases[] = {
        { "LOUD", 3.0f, -1.0f, 80.0f, true, true },
        { "MASTER LOUD", 3.0f, -0.8f, 70.0f, true, true },
        { "GENTLE CONTROL", 1.5f, -1.0f, 140.0f, true, false },
        { "TRANSPARENT", 0.0f, -0.3f, 180.0f, true, false },
        { "DEFAULT", 0.0f, -0.1f, 120.0f, false, false },
    };
    for (const auto& c : cases)
    {
        StemFxParams p;
        p.limitBypass = true;
        // The presets in the table must bring the output gain back to 0, so a trim set earlier
        // does not carry over.
        p.limitOutputDb = -4.0f;
        applyStemLimiterPreset(p, c.preset);
        SCOPED_TRACE(c.preset);
        EXPECT_FLOAT_EQ(p.limitInput, c.input);
        EXPECT_FLOAT_EQ(p.limitCeil, c.ceiling);
        EXPECT_FLOAT_EQ(p.limitRelease, c.release);
        EXPECT_EQ(p.limitTruePeak, c.truePeak);
        EXPECT_EQ(p.limitAutoRelease, c.autoRelease);
        EXPECT_FALSE(p.limitBypass);
        EXPECT_FLOAT_EQ(p.limitOutputDb, 0.0f);
        EXPECT_FLOAT_EQ(p.limitThresh, -0.5f - 3.5f * c.input / 6.0f);
        EXPECT_FLOAT_EQ(p.limit, c.input / 6.0f);
    }
}

TEST(StemFxEdits, theLoudLimiterPresetStoresAThresholdOfMinus2Point25)
{
    StemFxParams p;
    applyStemLimiterPreset(p, "LOUD");
    // The same formula as above worked out by hand, -0.5 - 3.5 * 3 / 6, so a mistake shared by
    // formula and code would still show.
    EXPECT_FLOAT_EQ(p.limitThresh, -2.25f);
    EXPECT_FLOAT_EQ(p.limitLookahead, 2.5f);
}

TEST(StemFxEdits, delayCommitsHoldCutsAndTurnTheDivisionItemIntoAnIndex)
{
    struct Case
    {
        int divisionItem;
        float lowCut;
        float highCut;
        int division;
        float storedLowCut;
        float storedHighCut;
    };
    // Item ids start at 1 and indices at 0, so item 14 is division 13; ids 0 and 20 are held to
    // the ends, 0 and 13. A low cut at or below 0 is stored as 0, while 10 Hz rises to 20 and 2500
    // falls to 2000. A high cut of 19999 is stored as 20000, but 19998 stays as it is.
    const Case cases[] = {
        { 14, 0.0f, 20000.0f, 13, 0.0f, 20000.0f },
        { 1, 10.0f, 19999.0f, 0, 20.0f, 20000.0f },
        { 0, -5.0f, 500.0f, 0, 0.0f, 1000.0f },
        { 9, 2500.0f, 8000.0f, 8, 2000.0f, 8000.0f },
        { 20, 150.0f, 19998.0f, 13, 150.0f, 19998.0f },
    };
    for (const auto& c : cases)
    {
        StemFxParams p;
        StemDelayControls controls;
        controls.divisionItemId = c.divisionItem;
        controls.lowCutHz = c.lowCut;
        controls.highCutHz = c.highCut;
        // Half of the 0.42 that a full delay knob stands for, hence the knob of 0.5 below.
        controls.mix = 0.21f;
        commitStemDelay(p, controls);
        SCOPED_TRACE(c.divisionItem);
        EXPECT_EQ(p.delayDivision, c.division);
        EXPECT_FLOAT_EQ(p.delayLowCut, c.storedLowCut);
        EXPECT_FLOAT_EQ(p.delayHighCut, c.storedHighCut);
        EXPECT_NEAR(p.delay, 0.5f, tolerance);
    }
}

TEST(StemFxEdits, reverbCommitsTurnTypeAndDivisionItemsIntoIndices)
{
    struct Case
    {
        int typeItem;
        int divisionItem;
        int type;
        int division;
    };
    // Types end at index 5 and divisions at 11, two fewer than the delay's 13, so the two stages
    // cannot share one limit. Items 7 and 13 are one past the end and fall back to the last index.
    const Case cases[] = { { 1, 2, 0, 1 }, { 6, 12, 5, 11 }, { 7, 13, 5, 11 }, { 0, 0, 0, 0 }, { 3, 5, 2, 4 } };
    for (const auto& c : cases)
    {
        StemFxParams p;
        StemReverbControls controls;
        controls.typeItemId = c.typeItem;
        controls.divisionItemId = c.divisionItem;
        controls.mix = 0.275f;
        commitStemReverb(p, controls);
        EXPECT_EQ(p.reverbType, c.type);
        EXPECT_EQ(p.reverbDivision, c.division);
        EXPECT_NEAR(p.reverb, 0.5f, tolerance);
    }
}

TEST(StemFxEdits, limiterAndCompressorCommitsDeriveThresholdAndKnobs)
{
    StemFxParams p;
    StemLimiterControls limiter;
    // A negative input gain counts as no drive: the threshold rests at -0.5 dB and the knob at 0.
    // At 6 dB both reach their far ends, -4 dB and 1.
    limiter.inputDb = -3.0f;
    commitStemLimiter(p, limiter);
    EXPECT_FLOAT_EQ(p.limitThresh, -0.5f);
    EXPECT_FLOAT_EQ(p.limit, 0.0f);
    limiter.inputDb = 6.0f;
    limiter.truePeak = true;
    commitStemLimiter(p, limiter);
    EXPECT_FLOAT_EQ(p.limitThresh, -4.0f);
    EXPECT_FLOAT_EQ(p.limit, 1.0f);
    EXPECT_TRUE(p.limitTruePeak);

    StemCompressorControls compressor;
    // The full-knob pair: -6 - 18 = -24 dB and 1 + 7 = 8.
    compressor.thresholdDb = -24.0f;
    compressor.ratio = 8.0f;
    compressor.bypass = true;
    commitStemCompressor(p, compressor);
    EXPECT_FLOAT_EQ(p.comp, 1.0f);
    EXPECT_TRUE(p.compBypass);
    resetStemCompressor(p);
    EXPECT_FLOAT_EQ(p.comp, 0.0f);
    EXPECT_FLOAT_EQ(p.compRelease, 200.0f);
    EXPECT_FALSE(p.compBypass);
}

TEST(StemFxEdits, resetsReturnEachStageToANewChannelsSettings)
{
    StemFxParams busy;
    applyStemDelayPreset(busy, "AMBIENT", TrackId::Melody);
    applyStemLimiterPreset(busy, "LOUD");
    busy.eq.numBands = 5;
    busy.eq.bypass = true;
    busy.eq.bands[0].gain = 8.0f;
    // A fifth band, outside the three that a reset equaliser uses. It must keep its frequency,
    // because the reset lowers the count and leaves this band's data in place.
    busy.eq.bands[4].freq = 7000.0f;

    resetStemDelay(busy);
    resetStemLimiter(busy);
    resetStemEq(busy);
    // Compares with a newly constructed record instead of literals, so these checks follow if the
    // defaults change.
    const StemFxParams fresh;
    EXPECT_EQ(busy.delayTime, fresh.delayTime);
    EXPECT_EQ(busy.delaySync, fresh.delaySync);
    EXPECT_EQ(busy.delayDivision, fresh.delayDivision);
    EXPECT_EQ(busy.delayFeedback, fresh.delayFeedback);
    EXPECT_EQ(busy.delayMix, 0.0f);
    EXPECT_EQ(busy.delayLowCut, fresh.delayLowCut);
    EXPECT_EQ(busy.delayOutputDb, fresh.delayOutputDb);
    EXPECT_EQ(busy.limitInput, fresh.limitInput);
    EXPECT_EQ(busy.limitCeil, fresh.limitCeil);
    EXPECT_EQ(busy.limitTruePeak, fresh.limitTruePeak);
    EXPECT_EQ(busy.limitThresh, fresh.limitThresh);
    EXPECT_FALSE(busy.eq.bypass);
    EXPECT_EQ(busy.eq.numBands, 3);
    EXPECT_EQ(busy.eq.bands[0].gain, 0.0f);
    EXPECT_EQ(busy.eq.bands[4].freq, 7000.0f);
    EXPECT_FLOAT_EQ(busy.eqLow, 0.5f);
    EXPECT_EQ(busy.delay, 0.0f);
    EXPECT_EQ(busy.limit, 0.0f);
}

TEST(StemFxEdits, eqPresetsReplaceTheBandsInUseAndMoveTheKnobs)
{
    StemFxParams p;
    p.eq.bypass = true;
    applyStemEqPreset(p, "Low Cut");
    EXPECT_FALSE(p.eq.bypass);
    ASSERT_EQ(p.eq.numBands, 1);
    // The preset named for cutting lows is a high-pass band; the slope is an index, not a figure
    // in dB.
    EXPECT_EQ(p.eq.bands[0].type, eqtype::highPass);
    EXPECT_EQ(p.eq.bands[0].slope, 1);

    applyStemEqPreset(p, "Brightness");
    ASSERT_EQ(p.eq.numBands, 2);
    // Knobs go by band position: band 0 drives the low knob over 16 dB and band 1 the mid knob
    // over 12 dB, each centred on 0.5. Gains of 3.5 and 1.5 dB give 0.71875 and 0.625.
    EXPECT_FLOAT_EQ(p.eqLow, 3.5f / 16.0f + 0.5f);
    EXPECT_FLOAT_EQ(p.eqMid, 1.5f / 12.0f + 0.5f);
}

TEST(StemFxEdits, bandsAreAddedUpToEightAndDeletedDownToOne)
{
    ParametricEqState state;
    // A new state has three bands and each call returns the index of the band it added, so the
    // results run from 3 to 7. The 30000 Hz asked for is held to 20000.
    for (int expected = 3; expected < maxEqBands; ++expected)
        EXPECT_EQ(addEqBand(state, 30000.0f, -4.0f), expected);
    // A full equaliser refuses with -1 and leaves the count as it was.
    EXPECT_EQ(addEqBand(state, 500.0f, 0.0f), -1);
    EXPECT_EQ(state.numBands, maxEqBands);
    EXPECT_EQ(state.bands[7].type, eqtype::bell);
    EXPECT_FLOAT_EQ(state.bands[7].freq, 20000.0f);
    EXPECT_FLOAT_EQ(state.bands[7].gain, -4.0f);
    EXPECT_FLOAT_EQ(state.bands[7].q, 0.8f);

    struct Case
    {
        int count;
        int band;
        int selected;
    };
    // The result is the band to select next, or -1 when nothing was deleted. Deleting band 2 of 4
    // selects 2 again, now the former band 3; deleting the last of 3 steps back to 1. A sole band
    // and indices outside the count are refused. A count of 12 is first held to 8, so deleting
    // band 7 leaves 7 bands and selects 6.
    const Case cases[] = { { 4, 2, 2 }, { 3, 2, 1 }, { 3, 0, 0 }, { 1, 0, -1 }, { 3, 3, -1 }, { 3, -1, -1 }, { 12, 7, 6 } };
    for (const auto& c : cases)
    {
        ParametricEqState eq;
        eq.numBands = c.count;
        // Gives each slot its own frequency, so a band can be recognised after it moves.
        for (int i = 0; i < maxEqBands; ++i)
            eq.bands[i].freq = 100.0f * static_cast<float>(i + 1);
        SCOPED_TRACE(juce::String(c.count) + " bands, deleting " + juce::String(c.band));
        EXPECT_EQ(deleteEqBand(eq, c.band), c.selected);
        if (c.selected >= 0)
        {
            EXPECT_EQ(eq.numBands, std::min(c.count, maxEqBands) - 1);
            // If a band followed the deleted one, it has moved down a slot: after deleting band 2,
            // slot 2 holds the former band 3 at 400 Hz. Deleting the last band moves nothing.
            if (c.band < eq.numBands)
            {
                EXPECT_FLOAT_EQ(eq.bands[c.band].freq, 100.0f * static_cast<float>(c.band + 2));
            }
        }
    }
}

TEST(StemFxEdits, aBandResetKeepsItsTypeAndFrequency)
{
    // The values are type, frequency, gain, q, slope and bypass; the last four differ from what a
    // reset stores, so each must be rewritten.
    EqBand pass { eqtype::lowPass, 9000.0f, 5.0f, 4.0f, 2, true };
    resetEqBand(pass);
    EXPECT_EQ(pass.type, eqtype::lowPass);
    EXPECT_FLOAT_EQ(pass.freq, 9000.0f);
    EXPECT_FLOAT_EQ(pass.gain, 0.0f);
    EXPECT_FLOAT_EQ(pass.q, 0.7f);
    EXPECT_EQ(pass.slope, 0);
    EXPECT_FALSE(pass.bypass);
}

TEST(StemFxEdits, theTypeBoxListsHighPassBeforeLowPass)
{
    struct Case
    {
        int type;
        int item;
    };
    const Case cases[] = { { eqtype::bell, 1 },     { eqtype::lowShelf, 2 }, { eqtype::highShelf, 3 },
                           { eqtype::highPass, 4 }, { eqtype::lowPass, 5 },  { eqtype::notch, 6 } };
    // Checks both directions for each row, so the two conversions stay inverses of each other.
    for (const auto& c : cases)
    {
        EXPECT_EQ(eqTypeItemId(c.type), c.item);
        EXPECT_EQ(eqTypeFromItemId(c.item), c.type);
    }
    // Unknown values fall back to the first choice and are not held to the nearest: slope item 4
    // gives 0, not 2. The division items of the delay and reverb behave the other way.
    EXPECT_EQ(eqTypeItemId(9), 1);
    EXPECT_EQ(eqTypeFromItemId(0), eqtype::bell);
    EXPECT_EQ(eqTypeFromItemId(7), eqtype::bell);
    EXPECT_EQ(eqSlopeFromItemId(3), 2);
    EXPECT_EQ(eqSlopeFromItemId(4), 0);
    EXPECT_EQ(eqSlopeItemId(1), 2);
}

TEST(StemFxEdits, onlyTheKickAnd808KeepTheirTimeEffectsDry)
{
    // Walks the whole channel range, so a new or reordered track that changes which indices are
    // dry shows up here; 0 is the kick and 4 the 808s.
    for (int channel = 0; channel < kTrackCount; ++channel)
        EXPECT_EQ(keepsTimeEffectsDry(static_cast<TrackId>(channel)), channel == 0 || channel == 4) << channel;
}
