/*
 * Turns slider positions into a pending whole tempo, where 0 means nothing waits, and tells when
 * it may be applied.
 */
#include "editor/tempo-debounce.h"

#include <cmath>

namespace tempodebounce
{
int requestedTempo(double sliderValue, int songBpm)
{
    const int value = static_cast<int>(std::lround(sliderValue));
    return value == songBpm ? 0 : value;
}

bool isDue(int pendingBpm, double dueMs, double nowMs, bool engineRunning)
{
    return pendingBpm != 0 && !engineRunning && nowMs >= dueMs;
}
} // namespace tempodebounce
