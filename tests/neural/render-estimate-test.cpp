/*
 * Checks how the length of a render is guessed and how that guess is shown while the render runs.
 * An estimate starts with default or learned seconds for five stages; updateRenderProgress then
 * moves it along using the status message, the take's log and a clock passed in as plain seconds.
 * The same estimate object carries its phase and fraction from call to call, so the updates in a
 * test run in time order. A fraction of -1 means that no progress is known.
 */
#include "neural/render-estimate.h"

#include "json-object.h"
#include "neural/take-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(RenderEstimate, aFirstTakeOfThreeMinutesWithThePlannerReadsSevenMinutesTen)
{
    const auto renderer = sandbox::freshFolder("first-take");
    const auto take = renderer.getChildFile("Takes/a");
    ASSERT_TRUE(takefiles::writeObject(take.getChildFile("request.json"), jsonObject({ { "family", "trap" } })));

    // The request gives no duration, so the defaults for 180 seconds apply. Start time and
    // formatting time are both 100, so nothing has elapsed and all 430 seconds, 7 * 60 + 10, are
    // still ahead.
    auto estimate = estimateRenderStages(take.getChildFile("request.json"), renderer, 100.0);
    EXPECT_EQ(estimate.stageSeconds, (std::array<double, 5> { 35, 120, 165, 95, 15 }));
    EXPECT_DOUBLE_EQ(estimate.total, 430.0);
    EXPECT_EQ(formatProgressEta(estimate, 100.0, -1.0), "~0% complete  |  ETA ~7m 10s");
}

TEST(RenderEstimate, durationAndPlannerScaleTheDefaults)
{
    // Stage 0 stays at 35 seconds whatever the length; the other stages scale with it, as in 165 *
    // 90 / 180 = 82.5.
    const auto halfLength = estimateStages(90, true, {}, 0.0);
    EXPECT_EQ(halfLength.stageSeconds, (std::array<double, 5> { 35, 60, 82.5, 47.5, 7.5 }));

    const auto noPlanner = estimateStages(180, false, {}, 0.0);
    EXPECT_EQ(noPlanner.stageSeconds[1], 0.0);
    EXPECT_EQ(noPlanner.stageSeconds[2], 165.0);
}

TEST(RenderEstimate, historyOfMatchingTakesUsesTheUpperMedian)
{
    const auto renderer = sandbox::freshFolder("history");
    const double renderTimes[] = { 100, 200, 300, 400 };
    int index = 0;
    for (double seconds : renderTimes)
    {
        const auto take = renderer.getChildFile("Takes").getChildFile("t" + juce::String(index++));
        ASSERT_TRUE(takefiles::writeObject(take.getChildFile("request.json"), jsonObject({ { "duration", 180 } })));
        ASSERT_TRUE(takefiles::writeObject(take.getChildFile("result.json"),
                                           jsonObject({ { "success", true }, { "render_seconds", seconds } })));
    }
    // A take of another length and a failed take teach nothing.
    const auto other = renderer.getChildFile("Takes/other");
    ASSERT_TRUE(takefiles::writeObject(other.getChildFile("request.json"), jsonObject({ { "duration", 90 } })));
    ASSERT_TRUE(takefiles::writeObject(other.getChildFile("result.json"),
                                       jsonObject({ { "success", true }, { "render_seconds", 5000.0 } })));
    const auto failed = renderer.getChildFile("Takes/failed");
    // Without a duration this take counts as 180 seconds long, like the new one, so it is the
    // absent success flag that rules it out.
    ASSERT_TRUE(takefiles::writeObject(failed.getChildFile("request.json"), jsonObject({})));
    ASSERT_TRUE(takefiles::writeObject(failed.getChildFile("result.json"), jsonObject({ { "render_seconds", 9000.0 } })));

    const auto job = renderer.getChildFile("Takes/new/request.json");
    ASSERT_TRUE(takefiles::writeObject(job, jsonObject({})));
    const auto estimate = estimateRenderStages(job, renderer, 0.0);
    // The upper median of 100, 200, 300 and 400 is 300. Stage 2 keeps its 165 seconds and stage 1
    // gets the rest, 300 - 165 = 135.
    EXPECT_DOUBLE_EQ(estimate.stageSeconds[1], 135.0);
    EXPECT_DOUBLE_EQ(estimate.stageSeconds[2], 165.0);
}

TEST(RenderEstimate, logCountersGiveTheLargestValidFraction)
{
    // Of 12/50 = 0.24 and 3/10 = 0.3 the larger wins. The second argument is the fraction known so
    // far, which a smaller counter such as 5/50 can't pull down.
    EXPECT_DOUBLE_EQ(progressFromLogText("step 12/50 [00:01] then 3/10 [00:02]", -1.0), 0.3);
    EXPECT_DOUBLE_EQ(progressFromLogText("later only 5/50 [", 0.3), 0.3);
    // A counter above its total, or with a total of zero, is passed over, so the earlier value
    // comes back.
    EXPECT_DOUBLE_EQ(progressFromLogText("over 60/50 [ and 5/0 [", -1.0), -1.0);
    EXPECT_DOUBLE_EQ(progressFromLogText("fractional 1.5/3 [", -1.0), 0.5);
    EXPECT_DOUBLE_EQ(progressFromLogText("no bracket 1/2 done", -1.0), -1.0);
}

TEST(RenderEstimate, renderLogIsReadOnlyWhilePlanning)
{
    const auto take = sandbox::freshFolder("log-take");
    ASSERT_TRUE(take.getChildFile("render.log").replaceWithText("12/50 [\n3/10 [\n"));

    auto estimate = estimateStages(180, true, {}, 0.0);
    // The log already holds counters here, but the message doesn't speak of planning, so they are
    // left alone. Leaving the planning phase later resets the fraction to -1.
    updateRenderProgress(estimate, "Loading models", take, 1.0);
    EXPECT_EQ(estimate.fraction, -1.0);
    updateRenderProgress(estimate, "Now planning musical phrases", take, 2.0);
    EXPECT_EQ(estimate.phase, 1);
    EXPECT_DOUBLE_EQ(estimate.fraction, 0.3);
    updateRenderProgress(estimate, "Rendering audio", take, 3.0);
    EXPECT_EQ(estimate.phase, 2);
    EXPECT_EQ(estimate.fraction, -1.0);
}

TEST(RenderEstimate, percentageNeverDecreasesAndStaysBelowAHundred)
{
    auto estimate = estimateStages(180, true, {}, 0.0);
    int last = 0;
    const auto take = sandbox::freshFolder("no-log");
    // The jump to 3000 seconds is far beyond the 35 planned for setup, and "Ready" is held for a
    // long time, the two places where a percentage could fall back or reach 100.
    const std::pair<const char*, double> passes[] = {
        { "setup", 30.0 }, { "setup", 3000.0 }, { "Planning musical phrases", 3001.0 }, { "Ready", 3002.0 },
        { "Ready", 9000.0 },
    };
    for (const auto& [message, now] : passes)
    {
        const auto line = updateRenderProgress(estimate, message, take, now);
        const int percent = line.fromFirstOccurrenceOf("~", false, false).getIntValue();
        EXPECT_GE(percent, last) << line;
        EXPECT_LE(percent, 99) << line;
        last = percent;
    }
}

TEST(RenderEstimate, aStageOverItsEstimateLeavesFifteenPercentOfItsElapsedTime)
{
    auto estimate = estimateStages(180, false, {}, 0.0);
    // With a single stage of 35 seconds, the time left comes from the overrun alone: 0.15 * 200 =
    // 30 seconds, and 0.15 * 40 = 6, which is shown as 10.
    estimate.stageSeconds = { 35, 0, 0, 0, 0 };
    estimate.total = 35;
    EXPECT_EQ(formatProgressEta(estimate, 200.0, -1.0), "~95% complete  |  ETA ~0m 30s");
    EXPECT_EQ(formatProgressEta(estimate, 40.0, -1.0), "~95% complete  |  ETA ~0m 10s");
}
