/*
 * Checks when four meter and effect displays poll, and what a poll does to their snapshots.
 * Polling needs two flags at once, active and visible; while both hold, a timer tick asks the
 * provider for a new snapshot. Some tests read the period or call the tick by hand, which needs no
 * message loop, and the last one lets the real timer run.
 */
#include "mixui/delay-rhythm-display.h"
#include "mixui/gain-reduction-meter.h"
#include "mixui/limiter-meter-display.h"
#include "mixui/reverb-tail-display.h"

#include <gtest/gtest.h>

namespace
{
// Works for any display that can be default constructed and has setActive and pollingPeriodMs.
// Each flag is dropped and restored in turn while the other stays set, so neither can be ignored
// or remembered wrongly.
template <typename Display>
void expectPollingOnlyWhileActiveAndVisible(int periodMs)
{
    Display display;
    display.setSize(200, 100);
    EXPECT_EQ(display.pollingPeriodMs(), 0);
    // A JUCE component starts out invisible, so being active is not enough yet.
    display.setActive(true);
    EXPECT_EQ(display.pollingPeriodMs(), 0) << "an active display that is not visible stays quiet";
    display.setVisible(true);
    EXPECT_EQ(display.pollingPeriodMs(), periodMs);
    display.setVisible(false);
    EXPECT_EQ(display.pollingPeriodMs(), 0);
    display.setVisible(true);
    EXPECT_EQ(display.pollingPeriodMs(), periodMs);
    display.setActive(false);
    EXPECT_EQ(display.pollingPeriodMs(), 0);
    display.setActive(true);
    EXPECT_EQ(display.pollingPeriodMs(), periodMs);
}
} // namespace

// The periods come to about 30 and 24 ticks a second.
TEST(PolledDisplay, metersPollEvery33MsAndEffectDisplaysEvery41OnlyWhileActiveAndVisible)
{
    expectPollingOnlyWhileActiveAndVisible<GainReductionMeter>(33);
    expectPollingOnlyWhileActiveAndVisible<LimiterMeterDisplay>(33);
    expectPollingOnlyWhileActiveAndVisible<DelayRhythmDisplay>(41);
    expectPollingOnlyWhileActiveAndVisible<ReverbTailDisplay>(41);
}

TEST(PolledDisplay, aTickTakesTheProvidersSnapshotAndLeavingThePageResetsIt)
{
    GainReductionMeter meter;
    meter.setSize(200, 100);
    meter.setVisible(true);
    int calls = 0;
    meter.provider = [&calls] {
        ++calls;
        CompMeterSnapshot snapshot;
        snapshot.gainReductionDb = 6.0f;
        snapshot.inputDb = -12.0f;
        return snapshot;
    };
    meter.setActive(true);
    meter.timerCallback();
    // Exactly one call: becoming active does not fetch a snapshot by itself.
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(meter.snapshot().gainReductionDb, 6.0f);
    EXPECT_EQ(meter.snapshot().historyCount, fxHistoryLength);

    // Without this reset, the next visit would start by showing old readings. Levels go to -100 dB
    // and the history is emptied.
    meter.setActive(false);
    EXPECT_FLOAT_EQ(meter.snapshot().gainReductionDb, 0.0f);
    EXPECT_FLOAT_EQ(meter.snapshot().inputDb, -100.0f);
    EXPECT_FLOAT_EQ(meter.snapshot().outputDb, -100.0f);
    EXPECT_EQ(meter.snapshot().historyCount, 0);
}

TEST(PolledDisplay, withoutAProviderATickKeepsTheLastSnapshot)
{
    LimiterMeterDisplay display;
    display.setVisible(true);
    display.setActive(true);
    display.timerCallback();
    // These are the values the display starts with; the tick had nothing to replace them with.
    EXPECT_FLOAT_EQ(display.snapshot().ceilingDb, -1.0f);
    EXPECT_EQ(display.snapshot().historyCount, 0);
}

TEST(PolledDisplay, theTimerCallsTheProviderOnlyWhileThePageIsShown)
{
    DelayRhythmDisplay display;
    display.setVisible(true);
    int calls = 0;
    display.provider = [&calls] {
        ++calls;
        return DelayMeterSnapshot {};
    };
    // Long enough for three periods of 41 ms, had the timer been running.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_EQ(calls, 0);

    display.setActive(true);
    // Waits up to 5 seconds in steps of 50 ms but stops at the first call, so a busy machine makes
    // it slower, not wrong.
    for (int wait = 0; wait < 100 && calls == 0; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_GT(calls, 0);

    display.setActive(false);
    const int callsWhenLeft = calls;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    EXPECT_EQ(calls, callsWhenLeft);
}
