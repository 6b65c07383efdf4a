// With its channels linked and its on/off amount at rest the limiter runs a block in chunks:
// the detector and the delayed output in vector lanes. Here that path is held against the
// stage's own sample-by-sample rule.

#include "fx/limiter-stage.h"
#include "stage-paths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace stagepaths;

namespace
{
struct LimiterCase
{
    const char* name;
    bool stereo;
    bool truePeak;
    bool autoRelease;
    float lookaheadMs;
};

const LimiterCase limiterCases[] = {
    { "true peak, default lookahead", true, true, false, 1.5f },
    { "sample peak with automatic release", true, false, true, 1.5f },
    // 10 ms leaves chunks of about a hundred samples between the lookahead read and the write.
    { "longest lookahead", true, true, true, 10.0f },
    { "no lookahead", true, true, false, 0.0f },
    { "mono", false, true, true, 3.0f },
};

void configure(LimiterStage& stage, const LimiterCase& c)
{
    LimiterSettings settings;
    settings.inputDb = 12.0f;
    settings.truePeak = c.truePeak;
    settings.autoRelease = c.autoRelease;
    settings.lookaheadMs = c.lookaheadMs;
    settings.releaseMs = 60.0f;
    stage.set(settings);
    stage.prepare(rate);
}

/** Mid-run the ceiling drops, then the limiter is switched off and on again: while its on/off
    amount glides it runs sample by sample, then settles into chunks. */
void change(LimiterStage& stage, int block)
{
    LimiterSettings settings = stage.settings();
    if (block == 60)
        settings.ceilingDb = -4.0f;
    if (block == 120 || block == 140)
        settings.bypass = block == 120;
    if (block == 60 || block == 120 || block == 140)
        stage.set(settings);
}
} // namespace

TEST(LimiterStage, ChunkedBlocksMatchTheSampleBySampleRule)
{
    for (const auto& c : limiterCases)
    {
        LimiterStage chunked, reference;
        configure(chunked, c);
        configure(reference, c);
        Comparison result = compareStagePaths(chunked, reference, static_cast<int>(rate * 2.5), c.stereo, change);
        EXPECT_LE(result.largestDifference, 1e-6f) << c.name;
        EXPECT_GT(result.loudestOutput, 0.5f) << c.name;
        EXPECT_EQ(chunked.readings.gainReductionDb.load(), reference.readings.gainReductionDb.load()) << c.name;
        int differentReadings = 0;
        for (int k = 0; k < fxHistoryLength; ++k)
            differentReadings += chunked.readings.history[static_cast<size_t>(k)].load() != reference.readings.history[static_cast<size_t>(k)].load();
        EXPECT_EQ(differentReadings, 0) << c.name;
        EXPECT_EQ(chunked.readings.historyNext.load(), reference.readings.historyNext.load()) << c.name;
    }
}

TEST(LimiterStage, LongSilenceAtRestGivesTheSampleBySampleRulesSamplesAndReadings)
{
    // Quiet sound that never reaches the ceiling, then silence far longer than the lookahead
    // lines, then sound again: the silence at rest skips the lines but not the history.
    LimiterStage chunked, reference;
    for (LimiterStage* stage : { &chunked, &reference })
    {
        LimiterSettings settings;
        settings.lookaheadMs = 1.5f;
        stage->set(settings);
        stage->prepare(rate);
    }
    const auto input = [](int n, int channel) {
        const bool sounding = n < 6000 || n > 40000;
        return sounding ? 0.2f * static_cast<float>(std::sin(0.01 * n + channel)) : 0.0f;
    };
    std::vector<float> left(2048), right(2048), referenceLeft(2048), referenceRight(2048);
    int differing = 0;
    for (int start = 0, block = 0; start < 60000; start += blockSizes[block % blockSizeCount], ++block)
    {
        const int count = blockSizes[block % blockSizeCount];
        for (int n = 0; n < count; ++n)
        {
            left[(size_t) n] = referenceLeft[(size_t) n] = input(start + n, 0);
            right[(size_t) n] = referenceRight[(size_t) n] = input(start + n, 1);
        }
        chunked.process(left.data(), right.data(), count);
        reference.processSampleBySample(referenceLeft.data(), referenceRight.data(), count);
        for (int n = 0; n < count; ++n)
            differing += std::bit_cast<uint32_t>(left[(size_t) n]) != std::bit_cast<uint32_t>(referenceLeft[(size_t) n])
                         || std::bit_cast<uint32_t>(right[(size_t) n]) != std::bit_cast<uint32_t>(referenceRight[(size_t) n]);
        if (start + count > 7000 && start < 40000)
        {
            int differentReadings = 0;
            for (int k = 0; k < fxHistoryLength; ++k)
                differentReadings += std::bit_cast<uint32_t>(chunked.readings.history[static_cast<size_t>(k)].load())
                                     != std::bit_cast<uint32_t>(reference.readings.history[static_cast<size_t>(k)].load());
            ASSERT_EQ(differentReadings, 0) << "block at " << start;
            ASSERT_EQ(chunked.readings.historyNext.load(), reference.readings.historyNext.load()) << "block at " << start;
            ASSERT_EQ(chunked.readings.inputLeftDb.load(), reference.readings.inputLeftDb.load());
            ASSERT_EQ(chunked.readings.outputRightDb.load(), reference.readings.outputRightDb.load());
        }
    }
    EXPECT_EQ(differing, 0);
}
