/*
 * Checks that RenderWatchdog calls its callback once when no progress arrives within the limit,
 * and not at all when the render ends in time.
 */
#include "instrument-service/render-watchdog.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(RenderWatchdog, callsOnStallOnceWhenNoBlockFinishes)
{
    std::atomic<int> calls { 0 };
    juce::WaitableEvent called;
    {
        // The inner scope destroys the watchdog before the counter is read.
        RenderWatchdog watchdog(10, [&] {
            ++calls;
            called.signal();
        });
        ASSERT_TRUE(called.wait(60000));
    }
    EXPECT_EQ(calls.load(), 1);
}

TEST(RenderWatchdog, aRenderThatEndsBeforeTheLimitIsNeverCalledStalled)
{
    std::atomic<int> calls { 0 };
    {
        RenderWatchdog watchdog(600000, [&] { ++calls; });
        watchdog.progressed();
    }
    EXPECT_EQ(calls.load(), 0);
}
