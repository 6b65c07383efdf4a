/*
 * Times the gap between finished blocks: run() sleeps until the limit, counted from the last
 * progressed() call, would expire, then measures again and either calls the callback or sleeps for
 * what is left.
 */
#include "instrument-service/render-watchdog.h"

RenderWatchdog::RenderWatchdog(int stallLimitMs, std::function<void()> onStall)
    : juce::Thread("Render watchdog"),
      limitMs(static_cast<juce::uint32>(juce::jmax(1, stallLimitMs))),
      stalled(std::move(onStall)),
      lastProgressMs(juce::Time::getMillisecondCounter())
{
    startThread();
}

RenderWatchdog::~RenderWatchdog()
{
    signalThreadShouldExit();
    // Wakes run() from its wait, so the unlimited stopThread(-1) need not sit out the rest of the
    // limit.
    notify();
    stopThread(-1);
}

void RenderWatchdog::progressed()
{
    lastProgressMs.store(juce::Time::getMillisecondCounter());
}

void RenderWatchdog::run()
{
    while (!threadShouldExit())
    {
        // Unsigned differences stay right across the counter's wrap.
        const juce::uint32 idleMs = juce::Time::getMillisecondCounter() - lastProgressMs.load();
        if (idleMs >= limitMs)
        {
            if (stalled)
                stalled();
            return;
        }
        // With a limit of 20000 ms and 5000 ms idle, this sleeps 15000 ms.
        wait(static_cast<int>(limitMs - idleMs));
    }
}
