#include "song/listening-switches.h"

#include <gtest/gtest.h>

TEST(ListeningSwitches, loadValuesLeaveThePerformersAndTraceOff)
{
    EXPECT_EQ(listening::performanceEngineMode, 0);
    EXPECT_FALSE(listening::newEngineEnabled);
    EXPECT_FALSE(listening::listenSlotB);
    EXPECT_TRUE(listening::hipHopPhaseA);
}
