#pragma once

#include <juce_core/juce_core.h>

// Stopping a worker thread whose object is about to be destroyed. A thread killed by force
// may hold locks, and its object would then be freed while it still runs; a quit is better
// ended at once than turned into a crash or a hang.
namespace threadstop
{
/** Asks the thread to exit, wakes it and waits for it up to limitMs. Returns once it has
    ended. A thread still running by then is logged by name and the process ends through
    std::quick_exit (with EXIT_FAILURE), without cancelling the thread or running destructors
    that could meet it. */
void stopOrEndProcess(juce::Thread& thread, int limitMs);
} // namespace threadstop
