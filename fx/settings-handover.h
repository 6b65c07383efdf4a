#pragma once

#include <atomic>
#include <thread>

/** Hands a settings record from writer threads to the audio thread whole. Writers store the
    pending copy under a spin flag and then raise the dirty flag; the audio thread only ever
    tries the spin flag, so it never waits and never reads a half-written record. When a
    writer is busy the audio thread takes the complete record at its next block. */
template <typename Settings>
class SettingsHandover
{
public:
    void publish(const Settings& settings)
    {
        while (busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        pending = settings;
        busy.clear(std::memory_order_release);
        dirty.store(true);
    }

    /** Audio thread: copies the pending record into out when one is waiting and not being
        written; true when out was filled. */
    bool take(Settings& out)
    {
        if (!dirty.exchange(false))
            return false;
        if (busy.test_and_set(std::memory_order_acquire))
        {
            dirty.store(true);
            return false;
        }
        out = pending;
        busy.clear(std::memory_order_release);
        return true;
    }

    bool isDirty() const { return dirty.load(); }

private:
    Settings pending {};
    std::atomic<bool> dirty { true };
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};
