#include "genres/hip-hop-phase.h"

#include "song/listening-switches.h"

#include <gtest/gtest.h>

TEST(HipHopPhase, followsTheSwitchAndTheGenreText)
{
    const bool saved = listening::hipHopPhaseA;
    listening::hipHopPhaseA = true;
    EXPECT_TRUE(isHipHopPhaseA("Hip Hop"));
    EXPECT_TRUE(isHipHopPhaseA("hip-hop"));
    EXPECT_TRUE(isHipHopPhaseA("ukhiphop"));
    EXPECT_FALSE(isHipHopPhaseA("trap"));
    listening::hipHopPhaseA = false;
    EXPECT_FALSE(isHipHopPhaseA("hiphop"));
    listening::hipHopPhaseA = saved;
}
