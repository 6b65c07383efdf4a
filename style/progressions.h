#pragma once

#include <cstdint>

struct ParsedStyle;

/** Sets the style's four chord degrees and progression name from one of sixteen minor or
    sixteen major progressions, chosen by the value. The same value and key quality always
    give the same progression. */
void pickProgression(ParsedStyle& style, uint32_t value);
