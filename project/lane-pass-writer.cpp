#include "project/lane-pass-writer.h"

#include "engine/stem-mixing.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <pthread.h>
#include <sched.h>

namespace
{
// Enough slots that a write held up by the disk for a moment does not hold up the render,
// few enough that the ring stays a couple of megabytes for a mix and eight stems.
constexpr size_t kSlots = 8;
// Blocks gathered into a slot: the ring's lock is taken once per slot.
constexpr int kBlocksPerSlot = 8;
// The writing thread is woken for several slots at once, not for every one.
constexpr std::uint64_t kSlotsBeforeWaking = kSlots / 2;
// An AudioBuffer refers to this many channels without allocating.
constexpr int kMostChannels = 8;
} // namespace

LanePassWriter::LanePassWriter(std::vector<Target> targetsToUse, int channelCount, int blockSize)
    : targets(std::move(targetsToUse)),
      channels(std::clamp(channelCount, 1, kMostChannels)),
      slotFrames(std::max(1, blockSize) * kBlocksPerSlot),
      samples(std::make_unique_for_overwrite<float[]>(kSlots * targets.size() * (size_t) channels * (size_t) slotFrames)),
      framesInSlot(kSlots, 0),
      thread([this] { run(); })
{
}

LanePassWriter::~LanePassWriter()
{
    stop(true);
}

float* LanePassWriter::channelStart(size_t slot, size_t target, int channel)
{
    return samples.get() + ((slot * targets.size() + target) * (size_t) channels + (size_t) channel) * (size_t) slotFrames;
}

bool LanePassWriter::beginBlock(int length)
{
    if (failed.load(std::memory_order_acquire))
        return false;
    length = std::clamp(length, 0, slotFrames);
    if (filled + length > slotFrames)
        publishSlot();
    if (filled == 0)
    {
        std::unique_lock hold(lock);
        slotWritten.wait(hold, [this] { return failed.load() || published - written < kSlots; });
        if (failed.load())
            return false;
    }
    blockLength = length;
    return true;
}

juce::AudioBuffer<float> LanePassWriter::audioOf(size_t target)
{
    std::array<float*, kMostChannels> starts {};
    for (int channel = 0; channel < channels; ++channel)
        starts[(size_t) channel] = channelStart((size_t) (filling % kSlots), target, channel) + filled;
    return juce::AudioBuffer<float>(starts.data(), channels, blockLength);
}

void LanePassWriter::endBlock()
{
    filled += blockLength;
    blockLength = 0;
    if (filled == slotFrames)
        publishSlot();
}

void LanePassWriter::publishSlot()
{
    if (filled == 0)
        return;
    framesInSlot[(size_t) (filling % kSlots)] = filled;
    bool wake = false;
    {
        const std::lock_guard hold(lock);
        ++published;
        wake = published - written >= kSlotsBeforeWaking;
    }
    if (wake)
        slotFilled.notify_one();
    ++filling;
    filled = 0;
}

bool LanePassWriter::finish()
{
    publishSlot();
    stop(false);
    return !failed.load();
}

void LanePassWriter::stop(bool abandon)
{
    if (!thread.joinable())
        return;
    {
        const std::lock_guard hold(lock);
        closing = true;
        abandoned = abandon;
    }
    slotFilled.notify_one();
    thread.join();
}

bool LanePassWriter::writeSlot(size_t slot, int frames)
{
    std::array<float*, kMostChannels> starts {};
    for (size_t target = 0; target < targets.size(); ++target)
    {
        for (int channel = 0; channel < channels; ++channel)
            starts[(size_t) channel] = channelStart(slot, target, channel);
        juce::AudioBuffer<float> audio(starts.data(), channels, frames);
        if (targets[target].softClipped)
            softClip(audio, frames);
        if (targets[target].writer == nullptr || !targets[target].writer->writeFromAudioSampleBuffer(audio, 0, frames))
            return false;
    }
    return true;
}

void LanePassWriter::run()
{
    // A woken writer waits for its turn instead of taking the core from the render that woke
    // it; where the machine has a core to spare, it runs there at once.
    const sched_param noPriority {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &noPriority);
    bool ok = true;
    try
    {
        for (std::uint64_t next = 0; ok; ++next)
        {
            int frames = 0;
            {
                std::unique_lock hold(lock);
                slotFilled.wait(hold, [&] { return published > next || closing; });
                if (abandoned || published <= next)
                    return;
                frames = framesInSlot[(size_t) (next % kSlots)];
            }
            ok = writeSlot((size_t) (next % kSlots), frames);
            {
                const std::lock_guard hold(lock);
                ++written;
                failed = !ok;
            }
            slotWritten.notify_one();
        }
    }
    catch (...)
    {
        // A writer that could not get memory fails the pass like a refused write.
        {
            const std::lock_guard hold(lock);
            failed = true;
        }
        slotWritten.notify_one();
    }
}
