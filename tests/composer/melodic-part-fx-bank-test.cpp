/*
 * Compares what applyMelodicPartFx writes into a bank with what melodicPartFxPlan returns for the
 * same song. One slot is dirtied first; afterwards the planned slots must match their plan entries
 * and the dirtied slot must read like a default StemFxParams.
 */
#include "composer/melodic-part-fx-bank.h"
#include "sounds/melodic-part-fx.h"

#include <gtest/gtest.h>

TEST(MelodicPartFxBank, melodyChannelsOfThePlannedPartsTakeTheirSettingsAndTheRestReset)
{
    LayerFxBank bank;
    // The part index picks the bank and the track index picks the params inside it.
    const int melody = trackIndex(TrackId::Melody);
    // A leftover from an earlier song on a channel the new song does not plan.
    bank.banks[5].params[static_cast<size_t>(melody)].reverbWet = 0.9f;
    bank.banks[5].params[static_cast<size_t>(melody)].enabled = true;

    Arrangement song;
    // Two parts give two plan entries, so bank 5 stays outside the plan and has to be reset.
    song.melodicParts.resize(2);
    song.melodicParts[0].instId = "pno-grand";
    song.melodicParts[1].instId = "gtr-nylon";
    applyMelodicPartFx(bank, song);

    const auto plan = melodicPartFxPlan(song);
    ASSERT_EQ(plan.size(), 2u);
    for (const auto& part : plan)
    {
        const auto& params = bank.banks[static_cast<size_t>(part.partIndex)].params[static_cast<size_t>(melody)];
        EXPECT_TRUE(bank.banks[static_cast<size_t>(part.partIndex)].hasPendingParams());
        EXPECT_EQ(params.enabled, part.settings.enabled);
        EXPECT_FLOAT_EQ(params.delayMix, part.settings.delayMix);
        EXPECT_EQ(params.delayDivision, part.settings.delayDivision);
        EXPECT_EQ(params.reverbType, part.settings.reverbType);
        EXPECT_FLOAT_EQ(params.reverbDecaySec, part.settings.reverbDecaySec);
        EXPECT_FLOAT_EQ(params.compMix, part.settings.compMix);
        EXPECT_TRUE(params.limitBypass);
        // This stops the test before bands 0 to 2 are read when the count is wrong.
        ASSERT_EQ(params.eq.numBands, 3);
        EXPECT_EQ(params.eq.bands[0].type, eqtype::lowShelf);
        EXPECT_EQ(params.eq.bands[1].type, eqtype::bell);
        EXPECT_EQ(params.eq.bands[2].type, eqtype::highShelf);
        EXPECT_FLOAT_EQ(params.eq.bands[0].gain, part.settings.eqBands[0].gainDb);
    }

    // The expected values come from a fresh object, so a changed default needs no edit here.
    const StemFxParams defaults;
    const auto& untouched = bank.banks[5].params[static_cast<size_t>(melody)];
    EXPECT_FLOAT_EQ(untouched.reverbWet, defaults.reverbWet);
    EXPECT_FALSE(untouched.enabled);
}
