#pragma once

#include <array>
#include <atomic>

/** Readings a meter draws as a scrolling line: the newest goes at the next index. */
constexpr int fxHistoryLength = 96;

using FxHistory = std::array<std::atomic<float>, fxHistoryLength>;

inline void clearHistory(FxHistory& history, std::atomic<int>& next)
{
    for (auto& value : history)
        value.store(0.0f, std::memory_order_relaxed);
    next.store(0, std::memory_order_relaxed);
}
