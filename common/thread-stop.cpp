/*
 * Ends a worker thread within a time limit, or ends the whole process when the thread does not
 * stop.
 */
#include "common/thread-stop.h"

#include <cstdlib>

namespace threadstop
{
void stopOrEndProcess(juce::Thread& thread, int limitMs)
{
    // The flag is set before the wake-up, so a thread woken from wait() finds it.
    thread.signalThreadShouldExit();
    thread.notify();
    if (thread.waitForThreadToExit(limitMs))
        return;
    juce::Logger::writeToLog("The thread \"" + thread.getThreadName() + "\" did not stop within "
                             + juce::String(limitMs) + " ms; the program ends without waiting for it.");
    std::quick_exit(EXIT_FAILURE);
}
} // namespace threadstop
