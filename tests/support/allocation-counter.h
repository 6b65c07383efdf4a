#pragma once

// Counts every heap allocation of a test program, so a test can prove that a real-time path
// allocates nothing. The counting operators replace the global ones and may exist only once
// per program: exactly one source file of the program defines
// VELTOR_DEFINE_ALLOCATION_COUNTER before including this header; every other file includes
// it plainly and reads the count.

#include <atomic>

namespace allocation_counter
{
/** Allocations made by this program so far. */
long count();
/** Allocations made by the calling thread so far: unaffected by the program's other threads. */
long countOnThisThread();
} // namespace allocation_counter

#ifdef VELTOR_DEFINE_ALLOCATION_COUNTER

#include <cstdlib>
#include <new>

// The counting operators pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace allocation_counter
{
namespace
{
std::atomic<long> allocations { 0 };
thread_local long threadAllocations = 0;
}

long count()
{
    return allocations.load(std::memory_order_relaxed);
}

long countOnThisThread()
{
    return threadAllocations;
}
} // namespace allocation_counter

void* operator new(std::size_t size)
{
    allocation_counter::allocations.fetch_add(1, std::memory_order_relaxed);
    ++allocation_counter::threadAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocation_counter::allocations.fetch_add(1, std::memory_order_relaxed);
    ++allocation_counter::threadAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#endif
