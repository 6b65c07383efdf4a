/*
 * Pins the values a newly built ListeningSwitches starts with; of the four checked, only
 * hipHopPhaseA begins on.
 */
#include "song/listening-switches.h"

#include <gtest/gtest.h>

TEST(ListeningSwitches, startingValuesLeaveThePerformersAndTraceOff)
{
    const ListeningSwitches switches;
    EXPECT_EQ(switches.performanceEngineMode, 0);
    EXPECT_FALSE(switches.newEngineEnabled);
    EXPECT_FALSE(switches.listenSlotB);
    EXPECT_TRUE(switches.hipHopPhaseA);
}
