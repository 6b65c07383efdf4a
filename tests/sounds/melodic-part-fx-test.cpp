/*
 * Checks melodicPartFxPlan, which derives delay and reverb settings for a song's melodic parts
 * from their preset ids. Each planned entry carries the index of its part, so the settings can be
 * matched back to the song.
 */
#include "sounds/melodic-part-fx.h"

#include <gtest/gtest.h>

TEST(MelodicPartFx, columnsFollowThePresetKind)
{
    const struct
    {
        const char* id;
        float delayMix;
        int delayDivision;
        int reverbType;
        float reverbDecaySec;
    } cases[] = {
        { "pno-rhodes", 0.1f, 3, 2, 1.45f },
        { "studio-organ", 0.1f, 3, 2, 1.45f },
        { "pno-grand", 0.1f, 3, 2, 1.45f },
        { "keys-atm", 0.045f, 3, 2, 1.3f },
        { "mel-guitar", 0.075f, 8, 0, 1.05f },
        { "gtr-nylon", 0.075f, 8, 0, 1.05f },
        { "no-such-preset", 0.045f, 3, 2, 1.3f },
    };
    for (const auto& c : cases)
    {
        Arrangement song;
        song.melodicParts.resize(1);
        song.melodicParts[0].instId = c.id;
        const auto plan = melodicPartFxPlan(song);
        ASSERT_EQ(plan.size(), 1u);
        const MelodicPartFxSettings& s = plan[0].settings;
        EXPECT_TRUE(s.enabled) << c.id;
        EXPECT_FLOAT_EQ(s.delayMix, c.delayMix) << c.id;
        EXPECT_EQ(s.delayDivision, c.delayDivision) << c.id;
        EXPECT_EQ(s.reverbType, c.reverbType) << c.id;
        EXPECT_FLOAT_EQ(s.reverbDecaySec, c.reverbDecaySec) << c.id;
        // The delay amount follows from the mix: 0.1 / 0.42 is about 0.238.
        EXPECT_NEAR(s.delay, s.delayMix / 0.42f, 1e-5f) << c.id;
        EXPECT_TRUE(s.limitBypass);
    }
}

// Ten parts give eight entries, indices 0 to 7, and a song without parts gives none.
TEST(MelodicPartFx, onlyTheFirstEightPartsArePlanned)
{
    Arrangement song;
    EXPECT_TRUE(melodicPartFxPlan(song).empty());
    song.melodicParts.resize(10);
    const auto plan = melodicPartFxPlan(song);
    ASSERT_EQ(plan.size(), 8u);
    EXPECT_EQ(plan.back().partIndex, 7);
}
