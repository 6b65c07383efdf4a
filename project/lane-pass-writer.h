#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace juce
{
class AudioFormatWriter;
}

/** Writes the audio of a render pass into its files on a thread of its own, so the rendering
    thread only fills blocks while the files' sample conversion and writes go on beside it.
    The blocks live in a bounded ring allocated once with the writer: the rendering thread
    allocates nothing per block and takes the ring's lock only once per slot of several
    blocks, to count it; it waits only when the writing thread is a whole ring behind.
    One thread fills blocks (beginBlock, audioOf, endBlock, finish); the writers must outlive
    this object and are used by its thread alone until finish returns or the object goes. */
class LanePassWriter
{
public:
    /** One file of the pass: its writer, and whether its audio is soft-clipped before it is
        converted (a lane's stem is, as a render with the lane soloed clips it). */
    struct Target
    {
        juce::AudioFormatWriter* writer = nullptr;
        bool softClipped = false;
    };

    /** Blocks of at most blockSize frames of `channels` channels go to every target. */
    LanePassWriter(std::vector<Target> targets, int channels, int blockSize);
    /** Abandons what is not written yet: the thread stops without writing it and is joined. */
    ~LanePassWriter();
    LanePassWriter(const LanePassWriter&) = delete;
    LanePassWriter& operator=(const LanePassWriter&) = delete;

    /** Makes room for the next block of length frames (at most blockSize); false, and nothing
        more is written, once a write has failed. */
    bool beginBlock(int length);
    /** The current block's audio of the target, to be filled before endBlock: it refers to
        the ring's memory, holding whatever that slot held before. */
    juce::AudioBuffer<float> audioOf(size_t target);
    /** Hands the filled block on. */
    void endBlock();
    /** Writes what is left and waits until every block is in its writer; true when every
        write succeeded. */
    bool finish();

private:
    void run();
    bool writeSlot(size_t slot, int frames);
    float* channelStart(size_t slot, size_t target, int channel);
    void publishSlot();
    void stop(bool abandon);

    const std::vector<Target> targets;
    const int channels;
    const int slotFrames;
    std::unique_ptr<float[]> samples;
    std::vector<int> framesInSlot;

    // The rendering thread's place: the slot it fills and how many frames it holds.
    std::uint64_t filling = 0;
    int filled = 0;
    int blockLength = 0;

    std::mutex lock;
    std::condition_variable slotFilled, slotWritten;
    std::uint64_t published = 0;
    std::uint64_t written = 0;
    bool closing = false;
    bool abandoned = false;
    // Set under the lock; the rendering thread reads it on every block without it.
    std::atomic<bool> failed { false };

    std::thread thread;
};
