/*
 * Checks both outcomes of stopping a thread: one that exits when asked is waited for, and one that
 * never exits takes the whole process down. The second case runs as a death test, so the exit
 * happens in a child process.
 */
#include "common/thread-stop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Waits for an event nobody signals: it never ends, whatever it is asked. */
class StuckThread : public juce::Thread
{
public:
    StuckThread() : juce::Thread("Stuck worker") {}
    // The stop has to happen in this destructor: the event that run() waits on is destroyed right
    // after the body, while a live thread would still be using it.
    ~StuckThread() override { threadstop::stopOrEndProcess(*this, 50); }

    void run() override { never.wait(-1); }

private:
    juce::WaitableEvent never;
};

/** Sleeps until it is asked to exit. */
class ObedientThread : public juce::Thread
{
public:
    ObedientThread() : juce::Thread("Obedient worker") {}

    void run() override
    {
        // The flag is checked again after each wake-up, so a notification without an exit request
        // only starts another wait.
        while (!threadShouldExit())
            wait(-1);
    }
};
} // namespace

TEST(ThreadStop, aThreadThatEndsWhenAskedIsWaitedForAndTheProgramGoesOn)
{
    ObedientThread thread;
    thread.startThread();
    // The large limit is an upper bound that a slow machine should not reach, not a delay.
    threadstop::stopOrEndProcess(thread, 60000);
    EXPECT_FALSE(thread.isThreadRunning());
}

TEST(ThreadStop, aThreadThatNeverEndsEndsTheProcessInsteadOfBeingKilledUnderItsObject)
{
    // The threadsafe style runs the test program afresh for the child instead of relying on a bare
    // fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if destroying the object exits with the failure code and puts the thread's name
    // on stderr; a reset() that returned would fail the test.
    EXPECT_EXIT(
        {
            auto thread = std::make_unique<StuckThread>();
            thread->startThread();
            thread.reset();
        },
        testing::ExitedWithCode(EXIT_FAILURE), "Stuck worker");
}
