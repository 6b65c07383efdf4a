/*
 * Compares LanePassWriter, which writes several targets from a thread of its own, with plain
 * writes made block by block on the test's thread. For each block the caller goes through
 * beginBlock, audioOf for the targets and endBlock, and calls finish once after the last. An
 * in-memory writer stands in for the files, so samples can be compared exactly and a failing disk
 * can be imitated. The last tests cover a refused write and a pass destroyed without finish.
 */
#include "engine/stem-mixing.h"
#include "project/lane-pass-writer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr int kBlockSize = 512;

// Keeps every sample as the integers the framework hands a 24-bit format, and refuses every
// write that would take it past refuseFrom frames.
class KeepingWriter final : public juce::AudioFormatWriter
{
public:
    explicit KeepingWriter(juce::int64 refuseFromFrames = std::numeric_limits<juce::int64>::max())
        : juce::AudioFormatWriter(nullptr, "keeping", 44100.0, kChannels, 24), refuseFrom(refuseFromFrames)
    {
    }

    bool write(const int** samples, int count) override
    {
        // A write that would cross the limit is refused whole and nothing of it is kept, so frames
        // never exceeds refuseFrom. With a limit of 20000 and writes of 512, 39 fit (19968 frames)
        // and the next fails.
        if (frames + count > refuseFrom)
            return false;
        for (int channel = 0; channel < kChannels; ++channel)
            kept[(size_t) channel].insert(kept[(size_t) channel].end(), samples[channel], samples[channel] + count);
        frames += count;
        return true;
    }

    std::array<std::vector<int>, kChannels> kept;
    juce::int64 frames = 0;

private:
    // The default of the largest int64 means that no write is refused in practice.
    juce::int64 refuseFrom;
};

// A different, repeatable signal for every target, loud enough that the clip bends it.
void fillBlock(juce::AudioBuffer<float>& audio, size_t target, juce::int64 startFrame)
{
    // The phase follows the absolute frame, not the position in the block, so a block that is
    // lost, repeated or out of order changes the samples. The peak of 1.6 lies above full scale,
    // and the channel number shifts the phase so that swapped channels differ too.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto frame = (double) (startFrame + i);
            audio.setSample(channel, i, (float) (1.6 * std::sin(frame * (0.001 + 0.0007 * (double) target) + channel)));
        }
}

std::vector<int> blockLengths(int fullBlocks, int lastBlock)
{
    // A lastBlock of zero adds no entry, so blockLengths(75, 37) gives 76 blocks and 38437 frames.
    std::vector<int> lengths((size_t) fullBlocks, kBlockSize);
    if (lastBlock > 0)
        lengths.push_back(lastBlock);
    return lengths;
}
} // namespace

TEST(LanePassWriter, writesTheSameSamplesAsWritingEachBlockInPlace)
{
    struct Case
    {
        const char* what;
        std::vector<int> lengths;
    };
    std::vector<int> uneven;
    // Lengths stay within 1 and kBlockSize: i = 0 gives 1, i = 1 gives 98, and i = 6 gives 71
    // after the remainder wraps.
    for (int i = 0; i < 300; ++i)
        uneven.push_back(1 + (i * 97) % kBlockSize);
    const Case cases[] {
        { "whole slots", blockLengths(64, 0) },
        { "a short last block", blockLengths(75, 37) },
        { "one short block", blockLengths(0, 100) },
        { "uneven blocks", uneven },
        { "nothing", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An unclipped target between two clipped ones shows whether the clip is applied per
        // target.
        const std::array<bool, 3> clipped { true, false, true };
        std::array<std::unique_ptr<KeepingWriter>, 3> passWriters, directWriters;
        std::vector<LanePassWriter::Target> targets;
        for (size_t target = 0; target < clipped.size(); ++target)
        {
            passWriters[target] = std::make_unique<KeepingWriter>();
            directWriters[target] = std::make_unique<KeepingWriter>();
            targets.push_back({ passWriters[target].get(), clipped[target] });
        }

        LanePassWriter writer(std::move(targets), kChannels, kBlockSize);
        juce::AudioBuffer<float> block(kChannels, kBlockSize);
        juce::int64 start = 0;
        for (const int length : c.lengths)
        {
            ASSERT_TRUE(writer.beginBlock(length));
            // Shrinks the buffer to this block without reallocating, so writes and copies cover
            // just the frames in use.
            block.setSize(kChannels, length, false, false, true);
            for (size_t target = 0; target < clipped.size(); ++target)
            {
                // The pass receives the signal before softClip bends it, because it does the
                // clipping itself for targets flagged so; the direct copy is clipped here.
                fillBlock(block, target, start);
                auto audio = writer.audioOf(target);
                for (int channel = 0; channel < kChannels; ++channel)
                    audio.copyFrom(channel, 0, block.getReadPointer(channel), length);
                if (clipped[target])
                    softClip(block, length);
                ASSERT_TRUE(directWriters[target]->writeFromAudioSampleBuffer(block, 0, length));
            }
            writer.endBlock();
            start += length;
        }
        // The results are compared after finish, since until then the thread may still be writing.
        ASSERT_TRUE(writer.finish());

        for (size_t target = 0; target < clipped.size(); ++target)
        {
            EXPECT_EQ(passWriters[target]->frames, start);
            EXPECT_EQ(passWriters[target]->kept, directWriters[target]->kept) << "target " << target;
        }
    }
}

TEST(LanePassWriter, aRefusedWriteStopsTheRenderAndFailsThePass)
{
    constexpr int kRefuseFrom = 20000;
    constexpr int kBlocks = 4000;
    KeepingWriter mix;
    KeepingWriter refusing(kRefuseFrom);
    LanePassWriter writer({ { &mix, false }, { &refusing, true } }, kChannels, kBlockSize);

    int blocksTaken = 0;
    // The refusal happens on the writing thread, so the render learns of it through a later
    // beginBlock returning false, not at the block that failed.
    while (blocksTaken < kBlocks && writer.beginBlock(kBlockSize))
    {
        for (size_t target = 0; target < 2; ++target)
            writer.audioOf(target).clear();
        writer.endBlock();
        ++blocksTaken;
    }
    // The ring holds a few slots: the render learns of the failure long before its end.
    EXPECT_LT(blocksTaken, kBlocks);
    // The failure stays: neither another block nor finish may report success afterwards.
    EXPECT_FALSE(writer.beginBlock(kBlockSize));
    EXPECT_FALSE(writer.finish());
    EXPECT_LE(refusing.frames, kRefuseFrom);
    EXPECT_LE(mix.frames, (juce::int64) blocksTaken * kBlockSize);
}

TEST(LanePassWriter, anAbandonedPassStopsItsThreadBeforeTheWritersGo)
{
    // The writers go right after the pass: a thread still writing would reach freed memory,
    // which the address sanitizer reports.
    auto mix = std::make_unique<KeepingWriter>();
    {
        LanePassWriter writer({ { mix.get(), false } }, kChannels, kBlockSize);
        // No finish follows, so the end of this scope destroys the pass with blocks possibly still
        // waiting.
        for (int block = 0; block < 200; ++block)
        {
            ASSERT_TRUE(writer.beginBlock(kBlockSize));
            writer.audioOf(0).clear();
            writer.endBlock();
        }
    }
    // How many blocks got written depends on timing; the test asks just for whole blocks and no
    // more than were handed over.
    EXPECT_LE(mix->frames, 200 * kBlockSize);
    EXPECT_EQ(mix->frames % kBlockSize, 0);
    mix.reset();
}
