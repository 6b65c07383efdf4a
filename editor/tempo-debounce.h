#pragma once

// A neural take's tempo changes by re-rendering its audio, so slider movements settle first:
// only the last position is applied, once the slider has rested.
namespace tempodebounce
{
inline constexpr double kSettleMs = 700.0;

/** The whole tempo a slider movement asks for; 0 when it is the song's own tempo. */
int requestedTempo(double sliderValue, int songBpm);

/** Whether a waiting tempo (0: none) is due at nowMs; never while an engine job runs. */
bool isDue(int pendingBpm, double dueMs, double nowMs, bool engineRunning);
} // namespace tempodebounce
