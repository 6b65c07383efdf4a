#pragma once

#include <juce_core/juce_core.h>

// Numbers in log lines and summaries: a fixed count of decimals with the magnitude rounded
// half up (0.125 -> "0.13", 120 -> "120.0"), so a line reads the same on every machine and
// never depends on the C library's rounding of exact binary halves.
namespace decimaltext
{
/** The value with exactly `decimals` digits after the point (0..9); "-" only when the rounded
    magnitude is not zero. Values that are not finite print as zero. */
juce::String halfUp(double value, int decimals);
} // namespace decimaltext
