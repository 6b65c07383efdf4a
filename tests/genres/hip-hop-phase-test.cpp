/*
 * Checks that the phase needs both its switch on and a hip-hop genre text, where case, a space, a
 * hyphen or a prefix makes no difference.
 */
#include "genres/hip-hop-phase.h"

#include "song/listening-switches.h"

#include <gtest/gtest.h>

TEST(HipHopPhase, followsTheSwitchAndTheGenreText)
{
    ListeningSwitches switches;
    switches.hipHopPhaseA = true;
    EXPECT_TRUE(isHipHopPhaseA("Hip Hop", switches));
    EXPECT_TRUE(isHipHopPhaseA("hip-hop", switches));
    EXPECT_TRUE(isHipHopPhaseA("ukhiphop", switches));
    EXPECT_FALSE(isHipHopPhaseA("trap", switches));
    switches.hipHopPhaseA = false;
    EXPECT_FALSE(isHipHopPhaseA("hiphop", switches));
}
