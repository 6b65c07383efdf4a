/*
 * Turns a tempo and a division index into milliseconds. The length of a quarter note is multiplied
 * by the division's beats from a table, and the product is held to the effect's time range. Names
 * and beats are parallel tables, so their entries must keep the same order.
 */
#include "fx/fx-sync.h"

#include <algorithm>
#include <array>

namespace
{
// Plain, dotted (1.5 times), then triplet (two thirds) values: 1/4 is 1.0, 1/4 D 1.5 and 1/4 T
// 2/3.
constexpr std::array<double, delayDivisionCount> delayBeats {
    4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 3.0, 1.5, 0.75, 0.375, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0
};

constexpr std::array<double, preDelayDivisionCount> preDelayBeats {
    0.0625, 0.125, 0.25, 0.5, 0.09375, 0.1875, 0.375, 0.75, 1.0 / 24.0, 1.0 / 12.0, 1.0 / 6.0, 1.0 / 3.0
};

constexpr double fallbackDelayBeats = 0.5;
constexpr double fallbackPreDelayBeats = 0.125;
} // namespace

const char* const delayDivisionNames[delayDivisionCount] = {
    "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/2 D", "1/4 D", "1/8 D", "1/16 D", "1/2 T", "1/4 T", "1/8 T", "1/16 T"
};

const char* const preDelayDivisionNames[preDelayDivisionCount] = {
    "1/64", "1/32", "1/16", "1/8", "1/64 D", "1/32 D", "1/16 D", "1/8 D", "1/64 T", "1/32 T", "1/16 T", "1/8 T"
};

double delayDivisionBeats(int division)
{
    if (division < 0 || division >= delayDivisionCount)
        return fallbackDelayBeats;
    return delayBeats[static_cast<size_t>(division)];
}

double preDelayDivisionBeats(int division)
{
    if (division < 0 || division >= preDelayDivisionCount)
        return fallbackPreDelayBeats;
    return preDelayBeats[static_cast<size_t>(division)];
}

double syncedDelayMs(double bpm, int division)
{
    double beatMs = 60000.0 / std::clamp(bpm, 20.0, 400.0);
    // At 120 BPM division 3 gives 500 * 0.5 = 250 ms; at 60 BPM a whole note, 4000 ms, is cut to
    // 2000.
    return std::clamp(beatMs * delayDivisionBeats(division), 1.0, 2000.0);
}

// A tempo of zero or below also takes the 1.5 s beat, so nothing divides by zero.
double syncedPreDelayMs(double bpm, int division)
{
    // Below 40 BPM a beat counts as 1.5 s so that slow tempos do not push the pre-delay out.
    double beatMs = bpm < 40.0 ? 1500.0 : 60000.0 / std::min(bpm, 300.0);
    return std::clamp(beatMs * preDelayDivisionBeats(division), 0.0, 250.0);
}
