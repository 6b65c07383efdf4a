#pragma once

// Rules of the synthesised drums that play when a drum track has no sample.

#include "sounds/kit-styles.h"

#include <algorithm>
#include <cmath>

namespace drumsynth
{
/** Instantaneous frequency of the kick's pitch sweep at an age, for a note of freq Hz. */
inline double kickFrequency(const KitStyle& style, double freq, double age)
{
    return style.kickFreq + (130.0 * style.kickSweep + 0.3 * freq) * std::exp(-age * (12.0 * style.kickSweep + 10.0));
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
