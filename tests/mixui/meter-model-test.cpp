/*
 * Checks the rectangles, curve points, texts and colours that the compressor and limiter meters
 * are drawn from, without painting anything. A snapshot and a panel size go into a model builder,
 * and the tests read the finished model. Curve positions are compared with the model's own plot
 * area, so they hold wherever the layout places that plot. The reset snapshots serve as the
 * resting baseline, which some tests alter in a few fields.
 */
#include "mixui/meter-model.h"

#include "theme/theme-palette.h"

#include <gtest/gtest.h>

TEST(MeterModel, levelBarsAreEmptyAtMinusSixtyHalfAtMinusThirtyAndFullAtZero)
{
    struct Case
    {
        float levelDb;
        float expectedShare;
    };
    // The share is (level + 60) / 60 held to 0 and 1: -30 dB gives 30 / 60 = 0.5, while -100 and 6
    // land on the ends.
    const Case cases[] { { -100.0f, 0.0f }, { -60.0f, 0.0f }, { -30.0f, 0.5f }, { 0.0f, 1.0f }, { 6.0f, 1.0f } };
    for (const auto style : { LevelBarStyle::compressor, LevelBarStyle::limiter })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.levelDb);
            const auto bar = verticalLevelBar("IN", style, { 9.0f, 30.0f, 16.0f, 80.0f }, c.levelDb);
            EXPECT_FLOAT_EQ(bar.fill.area.getHeight(), bar.track.area.getHeight() * c.expectedShare);
            // The bottoms must coincide so that the bar grows upwards from the foot of its track.
            EXPECT_FLOAT_EQ(bar.fill.area.getBottom(), bar.track.area.getBottom());
        }
    const auto compressor = verticalLevelBar("IN", LevelBarStyle::compressor, { 9.0f, 30.0f, 16.0f, 80.0f }, -30.0f);
    // The track is centred in its 16 px column: 8 px wide, it starts at 9 + 4 = 13. Its height of
    // 68 leaves 12 px free below, and half of it gives the 34 px fill.
    EXPECT_EQ(compressor.track.area, juce::Rectangle<float>(13.0f, 30.0f, 8.0f, 68.0f));
    EXPECT_FLOAT_EQ(compressor.fill.area.getHeight(), 34.0f);
    const auto limiter = verticalLevelBar("IL", LevelBarStyle::limiter, { 9.0f, 30.0f, 16.0f, 80.0f }, -30.0f);
    EXPECT_EQ(limiter.track.area, juce::Rectangle<float>(11.0f, 30.0f, 12.0f, 69.0f));
}

TEST(MeterModel, resetMetersShowNoReductionEmptyBarsAndAFlatHistory)
{
    const auto comp = compMeterModel(resetCompMeterSnapshot(), 260, 120);
    EXPECT_EQ(comp.value.text, "0.0 dB");
    EXPECT_EQ(comp.title.text, "GR");
    EXPECT_FLOAT_EQ(comp.input.fill.area.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ(comp.output.fill.area.getHeight(), 0.0f);
    // The assertion stops the test here if the curve is empty, before its first point is read.
    ASSERT_EQ(comp.curve.size(), 1u);
    EXPECT_FLOAT_EQ(comp.curve[0].x, comp.plot.area.getX());
    EXPECT_FLOAT_EQ(comp.curve[0].y, comp.plot.area.getBottom());

    const auto limiter = limiterMeterModel(resetLimiterMeterSnapshot(), 300, 130);
    // The limiter text has a fixed minus sign, so it stays even at zero reduction.
    EXPECT_EQ(limiter.value.text, "GR -0.0 dB");
    EXPECT_EQ(limiter.status.text, "CEIL -1.0");
    EXPECT_EQ(limiter.status.colour, theme::textMuted);
    ASSERT_EQ(limiter.bars.size(), 4u);
    for (const auto& bar : limiter.bars)
        EXPECT_FLOAT_EQ(bar.fill.area.getHeight(), 0.0f);
}

TEST(MeterModel, reductionTextsHoldToZeroAndTwentyFourDecibels)
{
    struct Case
    {
        float reductionDb;
        const char* compressor;
        const char* limiter;
    };
    const Case cases[] { { 0.0f, "0.0 dB", "GR -0.0 dB" },  { 3.5f, "3.5 dB", "GR -3.5 dB" },
                         { 30.0f, "24.0 dB", "GR -24.0 dB" }, { -2.0f, "0.0 dB", "GR -0.0 dB" } };
    // Reduction is a positive number that is clamped before formatting: 30 reads as 24.0, and -2
    // reads as 0.0 instead of showing a gain.
    for (const auto& c : cases)
    {
        EXPECT_EQ(compReductionText(c.reductionDb), c.compressor);
        EXPECT_EQ(limiterReductionText(c.reductionDb), c.limiter);
    }
}

TEST(MeterModel, limiterShowsOverInTheAlertColourWhileTheCeilingIsHit)
{
    LimiterMeterSnapshot snapshot = resetLimiterMeterSnapshot();
    // Only this flag differs from the reset snapshot, so it alone replaces the ceiling reading
    // with the alert.
    snapshot.over = true;
    const auto status = limiterMeterModel(snapshot, 300, 130).status;
    EXPECT_EQ(status.text, "OVER");
    EXPECT_EQ(status.colour, theme::alert);
}

TEST(MeterModel, aNarrowLimiterLeavesNoRoomForTheValueButKeepsTheStatus)
{
    // Content 60 px wide: the label takes 28, which leaves less than 52 for the value.
    const auto model = limiterMeterModel(resetLimiterMeterSnapshot(), 78, 100);
    // The value is dropped whole instead of being squeezed into the remaining 32 px, while the
    // status keeps its full 52.
    EXPECT_FLOAT_EQ(model.value.area.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(model.status.area.getWidth(), 52.0f);
}

TEST(MeterModel, historiesHoldToTheirPlotRanges)
{
    CompMeterSnapshot comp;
    comp.historyCount = 3;
    comp.history[0] = 0.0f;
    comp.history[1] = 9.0f;
    comp.history[2] = 40.0f;
    const auto compModel = compMeterModel(comp, 260, 120);
    const auto plot = compModel.plot.area;
    ASSERT_EQ(compModel.curve.size(), 3u);
    EXPECT_FLOAT_EQ(compModel.curve[0].y, plot.getBottom());
    // Compressor reduction rises from the bottom, with 2 px kept free at the top. 9 dB lands
    // halfway up, as on a linear 18 dB scale, and 40 dB is held at the top limit.
    EXPECT_FLOAT_EQ(compModel.curve[1].y, plot.getBottom() - (plot.getHeight() - 2.0f) / 2.0f);
    EXPECT_FLOAT_EQ(compModel.curve[2].y, plot.getY() + 2.0f);
    EXPECT_FLOAT_EQ(compModel.curve[2].x, plot.getRight());

    LimiterMeterSnapshot limiter = resetLimiterMeterSnapshot();
    limiter.historyCount = 2;
    limiter.history[0] = 0.0f;
    limiter.history[1] = 20.0f;
    const auto limiterModel = limiterMeterModel(limiter, 300, 130);
    const auto limiterPlot = limiterModel.plot.area;
    ASSERT_EQ(limiterModel.curve.size(), 2u);
    // The limiter curve runs the other way: no reduction lies on the top edge and 20 dB is held 2
    // px above the bottom. Its newest point stops 24 px short of the right edge, where the
    // compressor's reaches it.
    EXPECT_FLOAT_EQ(limiterModel.curve[0].y, limiterPlot.getY());
    EXPECT_FLOAT_EQ(limiterModel.curve[1].y, limiterPlot.getBottom() - 2.0f);
    EXPECT_FLOAT_EQ(limiterModel.curve[1].x, limiterPlot.getRight() - 24.0f);
    ASSERT_EQ(limiterModel.scaleLabels.size(), 5u);
    EXPECT_EQ(limiterModel.scaleLabels[4].text, "-12");
}
