#pragma once

#include "instrument-service/part-render.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace partrender
{
/** How long one block may take before the render counts as hung. A block is a few
    milliseconds of sound; even a heavy plug-in returns from it within a second. */
inline constexpr int kStalledBlockLimitMs = 20000;
} // namespace partrender

/** Watches a render from a thread of its own: when no block has finished for the limit,
    it calls onStall on that thread, once. A plug-in that never returns from its block
    holds the message thread, so the service's window cannot even cancel; onStall is the
    only code that still runs, and it must end the process itself. */
class RenderWatchdog final : private juce::Thread
{
public:
    RenderWatchdog(int stallLimitMs, std::function<void()> onStall);
    ~RenderWatchdog() override;

    RenderWatchdog(const RenderWatchdog&) = delete;
    RenderWatchdog& operator=(const RenderWatchdog&) = delete;

    /** A block has finished: the limit starts again. */
    void progressed();

private:
    void run() override;

    const juce::uint32 limitMs;
    const std::function<void()> stalled;
    std::atomic<juce::uint32> lastProgressMs;
};

/** A voice whose every finished block tells the watchdog. */
class WatchedPartVoice final : public PartVoice
{
public:
    WatchedPartVoice(PartVoice& voice, RenderWatchdog& watchdog) : voice(voice), watchdog(watchdog) {}

    int latencySamples() const override { return voice.latencySamples(); }
    int workChannelCount() const override { return voice.workChannelCount(); }
    int outputChannelCount() const override { return voice.outputChannelCount(); }
    void renderBlock(juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, juce::int64 blockStart) override
    {
        voice.renderBlock(work, midi, blockStart);
        watchdog.progressed();
    }
    void finishRender() override { voice.finishRender(); }

private:
    PartVoice& voice;
    RenderWatchdog& watchdog;
};
