#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What every effect display shares: it pulls a snapshot from its provider on a timer, but only
// while its page is shown (active) and it is visible, and falls back to the reset snapshot when
// its page is left. The provider reads the audio side; the display never does.
template <typename Snapshot>
class PolledDisplay : public juce::Component, private juce::Timer
{
public:
    std::function<Snapshot()> provider;

    PolledDisplay(int periodMs, Snapshot resetSnapshot)
        : period(periodMs), reset(resetSnapshot), current(resetSnapshot)
    {
    }

    ~PolledDisplay() override
    {
        stopTimer();
        provider = nullptr;
    }

    void setActive(bool shouldBeActive)
    {
        active = shouldBeActive;
        updatePolling();
        if (!active)
        {
            current = reset;
            repaint();
        }
    }

    bool isActive() const { return active; }

    /** The polling period while it polls, 0 while it does not. */
    int pollingPeriodMs() const { return isTimerRunning() ? getTimerInterval() : 0; }

    const Snapshot& snapshot() const { return current; }

    void visibilityChanged() override { updatePolling(); }

    /** One tick of the poll, as the timer runs it. */
    void timerCallback() override
    {
        if (provider)
            current = provider();
        repaint();
    }

private:
    void updatePolling()
    {
        if (active && isVisible())
            startTimer(period);
        else
            stopTimer();
    }

    int period;
    Snapshot reset;
    Snapshot current;
    bool active = false;
};
