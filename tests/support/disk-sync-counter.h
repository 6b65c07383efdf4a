#pragma once

// Counts every request of a test program to sync a file to disk (fsync, fdatasync), so a
// test can prove that a path never makes its thread wait for the disk. The counting
// functions replace the C library's for the whole program and may exist only once per
// program: exactly one source file of the program defines VELTOR_DEFINE_DISK_SYNC_COUNTER
// before including this header; every other file includes it plainly and reads the count.
// The syncs themselves still happen.

namespace disk_sync_counter
{
/** Syncs requested by this program so far. */
long count();
} // namespace disk_sync_counter

#ifdef VELTOR_DEFINE_DISK_SYNC_COUNTER

#include <atomic>

#include <sys/syscall.h>
#include <unistd.h>

namespace disk_sync_counter
{
namespace
{
std::atomic<long> syncs { 0 };
}

long count()
{
    return syncs.load(std::memory_order_relaxed);
}
} // namespace disk_sync_counter

extern "C" int fsync(int descriptor)
{
    disk_sync_counter::syncs.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

extern "C" int fdatasync(int descriptor)
{
    disk_sync_counter::syncs.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fdatasync, descriptor));
}

#endif
