#pragma once

// Rules of the synthesised drums that play when a drum track has no sample.

#include "sounds/kit-styles.h"

#include <algorithm>
#include <cmath>

namespace drumsynth
{
/** How fast (per second) the kick's pitch sweep dies away. */
inline double kickSweepRate(const KitStyle& style)
{
    return 12.0 * style.kickSweep + 10.0;
}

/** Instantaneous frequency of the kick for a note of freq Hz, given what is left of the
    sweep: exp(-age x kickSweepRate). */
inline double kickFrequency(const KitStyle& style, double freq, double sweepLeft)
{
    return style.kickFreq + (130.0 * style.kickSweep + 0.3 * freq) * sweepLeft;
}

/** Decay rate (per second) of the hat's noise: open and long hats ring, short ones snap shut. */
inline double hatDecayRate(double endTime, double hatTone)
{
    if (endTime > 0.2)
        return 7.5;
    if (endTime > 0.08)
        return 16.0;
    return 52.0 + 28.0 * hatTone;
}
} // namespace drumsynth
