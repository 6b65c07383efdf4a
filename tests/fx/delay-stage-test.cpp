// The delay runs a block in chunks, pass by pass, while nothing glides and its echoes are at
// least a block old. Here that path is held against the stage's own sample-by-sample rule.

#include "fx/delay-stage.h"
#include "stage-paths.h"

#include <gtest/gtest.h>

using namespace stagepaths;

namespace
{
struct DelayCase
{
    const char* name;
    bool stereo;
    float timeMs;
    bool pingPong;
    float lowCutHz, highCutHz;
};

// 6.8 ms is 299.9 samples: blocks up to 299 run in chunks, longer ones sample by sample.
const DelayCase delayCases[] = {
    { "stereo echo shorter than the long blocks", true, 6.8f, false, 0.0f, 20000.0f },
    { "ping-pong through both cut filters", true, 6.8f, true, 180.0f, 5000.0f },
    { "mono with a low cut", false, 6.8f, false, 120.0f, 20000.0f },
    { "echo longer than every block", true, 130.0f, true, 0.0f, 8000.0f },
};

void configure(DelayStage& stage, const DelayCase& c)
{
    DelaySettings settings;
    settings.timeMs = c.timeMs;
    settings.pingPong = c.pingPong;
    settings.lowCutHz = c.lowCutHz;
    settings.highCutHz = c.highCutHz;
    settings.feedback = 0.7f;
    settings.mix = 0.4f;
    settings.width = 1.3f;
    stage.set(settings);
    stage.prepare(rate);
}

/** Mid-run the mix and width glide, the time jumps far enough to crossfade, and a synced time
    follows a tempo change; each time the stage settles again before the next. */
void change(DelayStage& stage, int block)
{
    DelaySettings settings = stage.settings();
    if (block == 60)
    {
        settings.mix = 0.7f;
        settings.width = 0.4f;
    }
    if (block == 120)
        settings.timeMs = 1500.0f;
    if (block == 180)
    {
        settings.sync = true;
        settings.division = 4;
    }
    if (block == 240)
        stage.setTempo(97.0f);
    stage.set(settings);
}
} // namespace

TEST(DelayStage, ChunkedBlocksMatchTheSampleBySampleRule)
{
    for (const auto& c : delayCases)
    {
        DelayStage chunked, reference;
        configure(chunked, c);
        configure(reference, c);
        // Long enough for the 2.05 s lines to wrap.
        Comparison result = compareStagePaths(chunked, reference, static_cast<int>(rate * 4.5), c.stereo, change);
        EXPECT_LE(result.largestDifference, 1e-6f) << c.name;
        EXPECT_GT(result.loudestOutput, 0.5f) << c.name;
        EXPECT_EQ(chunked.readings.levelLeft.load(), reference.readings.levelLeft.load()) << c.name;
        EXPECT_EQ(chunked.readings.levelRight.load(), reference.readings.levelRight.load()) << c.name;
    }
}
