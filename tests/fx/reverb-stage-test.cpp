// The reverb reads its pre-delay and reflections for a whole chunk at once and blends in
// vector lanes while no parameter glides, and its tank takes runs of samples in vector lanes.
// Here both are held against the sample-by-sample rules.

#include "fx/reverb-stage.h"
#include "fx/reverb-tank.h"
#include "stage-paths.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

using namespace stagepaths;

namespace
{
// One setup for the comparison of the two paths. The name goes into failure messages, and stereo
// is handed to the comparison rather than to the stage.
struct ReverbCase
{
    const char* name;
    bool stereo;
    int type;
    float preDelayMs;
};

// The pre-delays cover a long line, none at all and a length between whole samples, over four
// reverb types and one mono run.
const ReverbCase reverbCases[] = {
    { "hall with a long pre-delay", true, reverbtype::hall, 120.0f },
    { "plate with no pre-delay", true, reverbtype::plate, 0.0f },
    { "mono room", false, reverbtype::room, 12.0f },
    { "spring with a fractional pre-delay", true, reverbtype::spring, 7.37f },
};

// Both stages of a comparison must pass through here with the same case, or they would differ
// before the first sample. The settings are in place before prepare.
void configure(ReverbStage& stage, const ReverbCase& c)
{
    ReverbSettings settings;
    settings.type = c.type;
    settings.preDelayMs = c.preDelayMs;
    settings.decaySec = 2.5f;
    settings.mix = 0.35f;
    stage.set(settings);
    stage.prepare(rate);
}

/** Mid-run the mix, damping and early level glide, the pre-delay moves, and a synced
    pre-delay follows a tempo change; each time the stage settles again before the next. */
void change(ReverbStage& stage, int block)
{
    ReverbSettings settings = stage.settings();
    if (block == 60)
    {
        settings.mix = 0.6f;
        settings.damping = 0.8f;
        settings.early = 0.2f;
    }
    if (block == 120)
        settings.preDelayMs = 40.0f;
    // Sync is switched on well before the tempo change at block 240, because a tempo moves the
    // pre-delay just while it is synced.
    if (block == 180)
    {
        settings.sync = true;
        settings.division = 6;
    }
    if (block == 240)
        stage.setTempo(93.0f);
    // Runs on every call. For a block without a change the stage simply gets its own settings
    // back.
    stage.set(settings);
}

/** One comb of the tank, sample by sample: what the line held is heard, the damping filter
    follows it, and the line takes the input plus the damped value fed back. */
struct PlainComb
{
    std::vector<float> line;
    int position = 0;
    float damp = 0.0f;

    // The line must be given its length first, since an empty one has no cell to read and would
    // make the modulo divide by zero. The held value is read before the cell is overwritten, so
    // the delay equals the line length. With held 1, damp 0 and damping 0.5, damp becomes 0.5 and
    // the value fed back is 0.5 * 0.5 + 0.5 * 1 = 0.75, times the feedback.
    float step(float input, float damping, float feedback)
    {
        float held = line[static_cast<size_t>(position)];
        damp = fxdsp::flushFinite(damp + damping * (held - damp));
        line[static_cast<size_t>(position)] = fxdsp::flushFinite(input + feedback * (damping * damp + (1.0f - damping) * held));
        position = (position + 1) % static_cast<int>(line.size());
        return held;
    }
};
} // namespace

TEST(ReverbStage, ChunkedBlocksMatchTheSampleBySampleRule)
{
    for (const auto& c : reverbCases)
    {
        ReverbStage chunked, reference;
        configure(chunked, c);
        configure(reference, c);
        Comparison result = compareStagePaths(chunked, reference, static_cast<int>(rate * 3.0), c.stereo, change);
        EXPECT_LE(result.largestDifference, 1e-5f) << c.name;
        // Two silent stages would agree as well, so the output must also have been loud.
        EXPECT_GT(result.loudestOutput, 0.5f) << c.name;
    }
}

TEST(ReverbTank, CombRunsInLanesMatchPlainCombsForEveryRunLength)
{
    // Line lengths of different remainders by four, as the voicings give them.
    const std::array<int, reverbCombCount> lengths { 37, 41, 50, 53, 64, 67, 71, 79 };
    // Comb i takes its feedback from vector i / 4, lane i % 4. Comb 5, for example, uses the
    // second vector's second value, 0.8.
    const fxdsp::Lanes feedback[2] = { { 0.91f, 0.88f, 0.86f, 0.84f }, { 0.82f, 0.8f, 0.79f, 0.77f } };
    // The longest run equals the shortest line, 37. Within one run no comb therefore comes back to
    // a cell it has just written.
    for (int runLength : { 1, 2, 3, 4, 5, 7, 9, 16, 30, 37 })
    {
        std::array<std::vector<float>, reverbCombCount> lines;
        std::array<PlainComb, reverbCombCount> plain;
        for (int i = 0; i < reverbCombCount; ++i)
        {
            lines[static_cast<size_t>(i)].assign(static_cast<size_t>(lengths[static_cast<size_t>(i)]), 0.0f);
            // The plain comb gets its own zeroed copy of the line, so both versions start alike
            // and share no storage.
            plain[static_cast<size_t>(i)].line = lines[static_cast<size_t>(i)];
        }
        int positions[reverbCombCount] {};
        fxdsp::Lanes damp[2] {};
        float largestDifference = 0.0f;
        std::vector<float> input(static_cast<size_t>(runLength)), damping(static_cast<size_t>(runLength)), sums(static_cast<size_t>(runLength));
        for (int start = 0; start < 3000;)
        {
            // A run ends where the first line wraps, as the stage cuts its runs.
            int run = runLength;
            float* at[reverbCombCount];
            for (int i = 0; i < reverbCombCount; ++i)
            {
                // Each comb gets one straight stretch of memory, so the run may not pass the end
                // of any line. With a run length of 30 the first runs are 30, then 7 where the
                // line of 37 ends, then 4 where the line of 41 ends.
                run = std::min(run, lengths[static_cast<size_t>(i)] - positions[i]);
                at[i] = lines[static_cast<size_t>(i)].data() + positions[i];
            }
            for (int k = 0; k < run; ++k)
            {
                input[static_cast<size_t>(k)] = material(start + k, 0);
                // Damping sweeps from 0.3 to just under 0.7 every 50 samples. It depends on the
                // absolute sample index, so the cuts between runs don't change it.
                damping[static_cast<size_t>(k)] = 0.3f + 0.4f * static_cast<float>((start + k) % 50) / 50.0f;
            }
            reverbtank::runCombs(at, input.data(), damping.data(), run, feedback, damp, sums.data());
            for (int k = 0; k < run; ++k)
            {
                const size_t s = static_cast<size_t>(k);
                float held[reverbCombCount];
                for (int i = 0; i < reverbCombCount; ++i)
                    held[i] = plain[static_cast<size_t>(i)].step(input[s], damping[s], feedback[i / 4][i % 4]);
                // Adds the two groups of four lane by lane and then across. Float sums depend on
                // their order, so a plain left-to-right sum could round differently.
                float sum = ((held[0] + held[4]) + (held[1] + held[5])) + ((held[2] + held[6]) + (held[3] + held[7]));
                largestDifference = std::max(largestDifference, std::abs(sum - sums[s]));
            }
            // The positions are advanced here for the lane version; the plain combs advance their
            // own in step.
            for (int i = 0; i < reverbCombCount; ++i)
                positions[i] = (positions[i] + run) % lengths[static_cast<size_t>(i)];
            // Advances by the run actually taken, which may be shorter than runLength. Each
            // position stays below its line length, so a run has at least one sample and the loop
            // ends.
            start += run;
        }
        EXPECT_LE(largestDifference, 1e-5f) << "runs of " << runLength;
        // The damping states carry over from run to run, so they are compared as well as the sums.
        for (int i = 0; i < reverbCombCount; ++i)
            EXPECT_NEAR(damp[i / 4][i % 4], plain[static_cast<size_t>(i)].damp, 1e-5f) << "runs of " << runLength << ", comb " << i;
    }
}

TEST(ReverbTank, AllpassRunsInLanesMatchTheSampleBySampleRule)
{
    constexpr int length = 29;
    constexpr float gain = 0.6f;
    for (int runLength : { 1, 3, 4, 6, 13, 29 })
    {
        std::vector<float> cells(length, 0.0f), plainCells(length, 0.0f);
        int position = 0;
        float largestDifference = 0.0f;
        std::vector<float> signal(static_cast<size_t>(runLength));
        for (int start = 0; start < 2000;)
        {
            // Stops at the end of the cells. Runs of 13 over 29 cells become 13, 13 and 3.
            const int run = std::min(runLength, length - position);
            for (int k = 0; k < run; ++k)
                signal[static_cast<size_t>(k)] = material(start + k, 1);
            // runAllpass replaces the signal with its output, so the input is copied first for the
            // plain rule.
            std::vector<float> plainSignal(signal.begin(), signal.begin() + run);
            reverbtank::runAllpass(cells.data() + position, signal.data(), run, gain);
            for (int k = 0; k < run; ++k)
            {
                float& cell = plainCells[static_cast<size_t>(position + k)];
                const float held = cell, in = plainSignal[static_cast<size_t>(k)];
                // The plain rule: the cell takes the input plus gain times the held value, and the
                // output is the held value minus gain times the input. An input of 1 into an empty
                // cell gives -0.6 at once, and that cell gives 1 when it is read again 29 samples
                // later.
                cell = fxdsp::flush(in + gain * held);
                largestDifference = std::max(largestDifference, std::abs(fxdsp::flush(held - gain * in) - signal[static_cast<size_t>(k)]));
            }
            position = (position + run) % length;
            start += run;
        }
        // No tolerance here: both versions must round and flush alike.
        EXPECT_EQ(largestDifference, 0.0f) << "runs of " << runLength;
    }
}

TEST(ReverbTank, EightLaneTankGivesTheFourLaneTanksBits)
{
    // The check must come before the calls into wide, whose AVX2 instructions can't run on a
    // processor without them.
    if (!reverbtank::wideLanesPresent())
        GTEST_SKIP() << "this machine has no AVX2";
    // Both sides' combs, line lengths of every remainder by eight, cut into runs of every
    // length up to past two octets so that whole, padded and mixed octets all occur. The
    // input stops early, so the tails sink through the flush floor, where the samples at
    // which the states are flushed decide the bits.
    const int lengths[2][reverbCombCount] = { { 37, 41, 50, 53, 64, 67, 71, 79 }, { 38, 43, 51, 55, 62, 69, 70, 82 } };
    const fxdsp::Lanes feedback[2] = { { 0.91f, 0.88f, 0.86f, 0.84f }, { 0.82f, 0.8f, 0.79f, 0.77f } };
    for (int runLength : { 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 37 })
    {
        std::vector<float> four[2][reverbCombCount], eight[2][reverbCombCount];
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < reverbCombCount; ++i)
            {
                four[side][i].assign(static_cast<size_t>(lengths[side][i]), 0.0f);
                eight[side][i] = four[side][i];
            }
        // One set of positions serves both tanks, because they always take the same runs. Lines,
        // damping states and sums are kept separately for each.
        int positions[2][reverbCombCount] {};
        fxdsp::Lanes fourDamp[2][2] {}, eightDamp[2][2] {};
        std::vector<float> input[2], damping, fourSums[2], eightSums[2];
        int mismatches = 0;
        for (int start = 0; start < 30000;)
        {
            int run = runLength;
            float* fourAt[2][reverbCombCount];
            float* eightAt[2][reverbCombCount];
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < reverbCombCount; ++i)
                {
                    // One call handles both sides, so the run is cut at the nearest line end among
                    // all sixteen combs.
                    run = std::min(run, lengths[side][i] - positions[side][i]);
                    fourAt[side][i] = four[side][i].data() + positions[side][i];
                    eightAt[side][i] = eight[side][i].data() + positions[side][i];
                }
            damping.resize(static_cast<size_t>(run));
            for (int side = 0; side < 2; ++side)
            {
                input[side].resize(static_cast<size_t>(run));
                // The sums are sized to this run each time, so the comparison of whole vectors
                // below covers exactly the samples just produced.
                fourSums[side].assign(static_cast<size_t>(run), 0.0f);
                eightSums[side].assign(static_cast<size_t>(run), 0.0f);
                // Sound lasts for 3000 of the 30000 samples, and the rest of the run leaves the
                // combs to decay.
                for (int k = 0; k < run; ++k)
                    input[side][static_cast<size_t>(k)] = start + k < 3000 ? material(start + k, side) : 0.0f;
            }
            for (int k = 0; k < run; ++k)
                damping[static_cast<size_t>(k)] = 0.3f + 0.4f * static_cast<float>((start + k) % 50) / 50.0f;
            const float* const in[2] = { input[0].data(), input[1].data() };
            float* const fourOut[2] = { fourSums[0].data(), fourSums[1].data() };
            float* const eightOut[2] = { eightSums[0].data(), eightSums[1].data() };
            reverbtank::runCombPair(fourAt, in, damping.data(), run, feedback, fourDamp, fourOut);
            reverbtank::wide::runCombs(eightAt, in, damping.data(), run, feedback, eightDamp, eightOut);
            for (int side = 0; side < 2; ++side)
            {
                // Differences are counted rather than reported one by one, which gives a single
                // result for each run length.
                mismatches += fourSums[side] != eightSums[side];
                for (int i = 0; i < reverbCombCount; ++i)
                {
                    mismatches += four[side][i] != eight[side][i];
                    // Comparing the bits also tells -0 from +0, which a float comparison would
                    // treat as equal.
                    mismatches += std::bit_cast<uint32_t>(fourDamp[side][i / 4][i % 4]) != std::bit_cast<uint32_t>(eightDamp[side][i / 4][i % 4]);
                    positions[side][i] = (positions[side][i] + run) % lengths[side][i];
                }
            }
            start += run;
        }
        EXPECT_EQ(mismatches, 0) << "runs of " << runLength;
    }

    // The allpass gets the same check over 29 cells. A run of 29 is three octets and five samples
    // over, while runs of 16 are cut to 16 and 13, so incomplete octets occur as well.
    for (int runLength : { 1, 7, 8, 9, 13, 16, 29 })
    {
        std::vector<float> fourCells(29, 0.0f), eightCells(29, 0.0f);
        int mismatches = 0;
        for (int start = 0, position = 0; start < 2000;)
        {
            const int run = std::min(runLength, 29 - position);
            std::vector<float> fourSignal(static_cast<size_t>(run));
            for (int k = 0; k < run; ++k)
                fourSignal[static_cast<size_t>(k)] = material(start + k, 1);
            // Both versions work in place, so the second needs its own copy of the input before
            // the first one runs.
            std::vector<float> eightSignal = fourSignal;
            reverbtank::runAllpass(fourCells.data() + position, fourSignal.data(), run, 0.6f);
            reverbtank::wide::runAllpass(eightCells.data() + position, eightSignal.data(), run, 0.6f);
            // All the cells are compared after each run, so a write outside the current stretch
            // would show too.
            mismatches += (fourSignal != eightSignal) + (fourCells != eightCells);
            position = (position + run) % 29;
            start += run;
        }
        EXPECT_EQ(mismatches, 0) << "allpass runs of " << runLength;
    }
}
