/*
 * Keeps a lock taken on a second thread for the object's lifetime; the constructor returns only
 * once the lock is held.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace render_test
{
// A thread that holds a lock until it is destroyed.
class LockHolder
{
public:
    explicit LockHolder(juce::CriticalSection& lock)
        : thread([this, &lock] {
              const juce::ScopedLock scoped(lock);
              held = true;
              while (!release)
                  std::this_thread::yield();
          })
    {
        while (!held)
            std::this_thread::yield();
    }
    ~LockHolder()
    {
        release = true;
        thread.join();
    }

private:
    // Declared before the thread, so both flags are initialised when it starts using them.
    std::atomic<bool> held { false }, release { false };
    std::thread thread;
};
} // namespace render_test
