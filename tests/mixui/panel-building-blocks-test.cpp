/*
 * Covers three independent helpers for the effect panels: the motion and sizing of a sheet, edits
 * to an EQ state, and writes into the parameter tree. The EQ edits change the state they are given
 * and report back an index to select, or a refusal as -1 or false. The band count marks which
 * bands are in use, and entries beyond it may still hold old values. Only the parameter writes
 * need a processor, which the test host supplies.
 */
#include "mixui/panel-eq-edits.h"
#include "mixui/panel-parameter-writes.h"
#include "mixui/panel-sheet.h"
#include "panel-test-eq-states.h"
#include "master-test-host.h"

#include <gtest/gtest.h>

TEST(PanelSheet, aFadeSettlesExactlyOnItsTargetAfterTwentyFourTicks)
{
    for (float target : { 1.0f, 0.0f })
    {
        float alpha = 1.0f - target;
        // Counting starts at one because the call that reports the end of the fade does not run
        // the loop body.
        int ticks = 1;
        while (!panelsheet::stepFade(alpha, target))
            ++ticks;
        EXPECT_EQ(ticks, 24);
        // The comparison is exact on purpose: the fade has to land on its target, not merely come
        // close.
        EXPECT_EQ(alpha, target);
    }
}

TEST(PanelSheet, aFadeTurnedAroundContinuesFromWhereItIs)
{
    float alpha = 0.5f;
    EXPECT_FALSE(panelsheet::stepFade(alpha, 0.0f));
    // One tick covers 18 percent of the remaining distance: 0.5 - 0.5 * 0.18 = 0.41. The step
    // depends only on the current alpha and the target, so turning around causes no jump.
    EXPECT_FLOAT_EQ(alpha, 0.41f);
}

TEST(PanelSheet, theSheetTopRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(panelsheet::sheetTop(480, 0.0f, 360), 480);
    EXPECT_EQ(panelsheet::sheetTop(480, 1.0f, 360), 120);
    // The visible height is rounded before the subtraction: 361 * 0.5 = 180.5 becomes 181, and 480
    // - 181 = 299. Rounding the difference of 299.5 instead would give 300.
    EXPECT_EQ(panelsheet::sheetTop(480, 0.5f, 361), 299);
}

TEST(PanelSheet, theBackdropDarkensWithTheFade)
{
    EXPECT_EQ(panelsheet::backdropAlphaByte(0.0f), 0);
    EXPECT_EQ(panelsheet::backdropAlphaByte(1.0f), 115);
    // A fade of 5 would give 5 * 115 = 575, so the result is held to what a byte can carry.
    EXPECT_EQ(panelsheet::backdropAlphaByte(5.0f), 255);
}

TEST(PanelSheet, aDisplayTakesItsShareWithinItsFloorTheBodyAndItsCap)
{
    struct Case
    {
        int share, body, minimum, cap, expected;
    };
    // The body outranks the floor: a share of 10 is raised to 72 but then cut to the 40 px
    // available, and an empty body leaves no display at all.
    for (const auto& c : { Case { 68, 274, 72, 110, 72 }, Case { 150, 600, 72, 110, 110 }, Case { 90, 360, 72, 110, 90 },
                           Case { 10, 40, 72, 110, 40 }, Case { 0, 0, 72, 110, 0 } })
        EXPECT_EQ(panelsheet::displayHeight(c.share, c.body, c.minimum, c.cap), c.expected) << c.body;
}

TEST(PanelEqEdits, typeItemsListHighPassBeforeLowPassWhileTheCodesRunTheOtherWay)
{
    const auto items = paneleq::typeItems();
    struct Case
    {
        const char* item;
        int type;
    };
    for (const auto& c : { Case { "Bell", eqtype::bell }, Case { "Low Shelf", eqtype::lowShelf },
                           Case { "High Shelf", eqtype::highShelf }, Case { "High Pass", eqtype::highPass },
                           Case { "Low Pass", eqtype::lowPass }, Case { "Notch", eqtype::notch } })
    {
        // Item ids start at one while list positions start at zero, hence the added one.
        const int itemId = items.indexOf(c.item) + 1;
        EXPECT_EQ(paneleq::typeForItem(itemId), c.type) << c.item;
        EXPECT_EQ(paneleq::itemForType(c.type), itemId) << c.item;
    }
    // Ids outside 1 to 6 fall back to a bell, and an unknown type code falls back to the first
    // item.
    EXPECT_EQ(paneleq::typeForItem(0), eqtype::bell);
    EXPECT_EQ(paneleq::typeForItem(7), eqtype::bell);
    EXPECT_EQ(paneleq::itemForType(9), 1);
}

TEST(PanelEqEdits, slopeItemsStandForTwelveTwentyFourAndFortyEightDecibelsPerOctave)
{
    struct Case
    {
        int item, slope;
    };
    for (const auto& c : { Case { 1, 0 }, Case { 2, 1 }, Case { 3, 2 } })
    {
        EXPECT_EQ(paneleq::slopeForItem(c.item), c.slope);
        EXPECT_EQ(paneleq::itemForSlope(c.slope), c.item);
    }
    // Unknown items and slopes both fall back to the first entry, 12 dB per octave.
    EXPECT_EQ(paneleq::slopeForItem(4), 0);
    EXPECT_EQ(paneleq::itemForSlope(-1), 1);
}

TEST(PanelEqEdits, onlyPassBandsHaveASlope)
{
    // The loop relies on the type codes being consecutive from bell to notch.
    for (int type = eqtype::bell; type <= eqtype::notch; ++type)
        EXPECT_EQ(paneleq::bandHasSlope(type), type == eqtype::lowPass || type == eqtype::highPass) << type;
}

TEST(PanelEqEdits, aBandIsAddedAsABellUntilEightBandsAreInUse)
{
    auto state = bellsAt({ 100.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 700.0f });
    // Seven bands are in use, so the new one takes index 7, and its 30000 Hz is held to 20000. The
    // next call finds all eight taken and must change nothing.
    EXPECT_EQ(paneleq::addBand(state, 30000.0f, -4.0f), 7);
    EXPECT_EQ(state.numBands, 8);
    const auto& added = state.bands[7];
    EXPECT_EQ(added.type, eqtype::bell);
    EXPECT_EQ(added.freq, 20000.0f);
    EXPECT_EQ(added.gain, -4.0f);
    EXPECT_FLOAT_EQ(added.q, 0.8f);
    EXPECT_EQ(paneleq::addBand(state, 1000.0f, 0.0f), -1);
    EXPECT_EQ(state.numBands, 8);
}

TEST(PanelEqEdits, deletingMovesLaterBandsDownAndSelectsTheBandNowInItsPlace)
{
    struct Case
    {
        int count, deleted, selected;
        float frequencyThere;
    };
    // Deleting index 2 of four moves the 400 Hz band down into its place, so the selection stays
    // at 2. Deleting the last of five has nothing to move down, so the selection steps back to 3.
    for (const auto& c : { Case { 5, 4, 3, 400.0f }, Case { 4, 2, 2, 400.0f }, Case { 3, 0, 0, 200.0f } })
    {
        auto state = bellsAt({ 100.0f, 200.0f, 300.0f, 400.0f, 500.0f });
        // Five frequencies are filled in each time, and the count alone decides how many are in
        // use.
        state.numBands = c.count;
        EXPECT_EQ(paneleq::deleteBand(state, c.deleted), c.selected);
        EXPECT_EQ(state.numBands, c.count - 1);
        EXPECT_EQ(state.bands[c.selected].freq, c.frequencyThere);
    }
}

TEST(PanelEqEdits, theOnlyBandOrOneThatDoesNotExistIsNotDeleted)
{
    auto single = bellsAt({ 100.0f });
    // A state keeps at least one band, so this is refused just like an index outside the bands in
    // use.
    EXPECT_EQ(paneleq::deleteBand(single, 0), -1);
    EXPECT_EQ(single.numBands, 1);
    auto three = bellsAt({ 100.0f, 200.0f, 300.0f });
    EXPECT_EQ(paneleq::deleteBand(three, 3), -1);
    EXPECT_EQ(paneleq::deleteBand(three, -1), -1);
    EXPECT_EQ(three.numBands, 3);
}

TEST(PanelEqEdits, resetToFlatGivesThreeFlatBandsAndLeavesTheRestAlone)
{
    auto state = bellsAt({ 100.0f, 200.0f, 300.0f, 400.0f, 500.0f });
    state.bypass = true;
    state.bands[1].gain = 9.0f;
    paneleq::resetToFlat(state);
    // A default-constructed state is the reference for what flat means.
    const ParametricEqState flat;
    EXPECT_FALSE(state.bypass);
    EXPECT_EQ(state.numBands, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(state.bands[i].type, flat.bands[i].type);
        EXPECT_EQ(state.bands[i].freq, flat.bands[i].freq);
        EXPECT_EQ(state.bands[i].gain, 0.0f);
        EXPECT_EQ(state.bands[i].q, flat.bands[i].q);
    }
    // The fourth band is now out of use, but its old frequency must survive the reset.
    EXPECT_EQ(state.bands[3].freq, 400.0f);
}

TEST(PanelEqEdits, resettingABandKeepsItsTypeAndFrequency)
{
    ParametricEqState state;
    state.numBands = 2;
    state.bands[0] = { eqtype::highPass, 90.0f, 5.0f, 3.0f, 2, true };
    state.bands[1] = { eqtype::bell, 500.0f, 5.0f, 3.0f, 0, true };
    for (int band : { 0, 1 })
    {
        ASSERT_TRUE(paneleq::resetBand(state, band));
        EXPECT_EQ(state.bands[band].gain, 0.0f);
        // A reset band gets a Q of 0.7, not the 0.8 of a newly added one.
        EXPECT_FLOAT_EQ(state.bands[band].q, 0.7f);
        EXPECT_FALSE(state.bands[band].bypass);
        EXPECT_EQ(state.bands[band].slope, 0);
    }
    EXPECT_EQ(state.bands[0].type, eqtype::highPass);
    EXPECT_EQ(state.bands[0].freq, 90.0f);
    // Index 2 equals the band count, so it is one past the last band in use and is refused.
    EXPECT_FALSE(paneleq::resetBand(state, 2));
}

TEST(PanelEqEdits, theSelectionIsHeldToTheBandsInUse)
{
    EXPECT_EQ(paneleq::clampedSelection(5, 3), 2);
    EXPECT_EQ(paneleq::clampedSelection(-2, 3), 0);
    // With no bands the upper limit would be -1, so zero has to win.
    EXPECT_EQ(paneleq::clampedSelection(4, 0), 0);
}

TEST(PanelParameterWrites, plainValuesAreNormalisedSwitchesPassAndUnknownIdsAreSkipped)
{
    MasterTestHost host;
    // The unknown id sits between two valid ones, so the final switch shows that skipping it does
    // not end the writing. The -3 must survive the trip through the 0 to 1 range.
    panelparameters::writeParameters(host.state, { panelparameters::plainValue("fxLimitInput", -3.0f),
                                                   panelparameters::plainValue("missing", 1.0f),
                                                   panelparameters::switchValue("fxLimitBypass", true) });
    EXPECT_FLOAT_EQ(host.plain("fxLimitInput"), -3.0f);
    EXPECT_EQ(host.plain("fxLimitBypass"), 1.0f);
}
