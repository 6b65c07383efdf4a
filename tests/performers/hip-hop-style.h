#pragma once

#include "song/parsed-style.h"

/** A hip-hop style in C natural minor over the degrees 0, 5, 3, 6, eight bars long. */
inline ParsedStyle hipHopMinorStyle(uint32_t seed = 21)
{
    ParsedStyle style;
    style.family = "hiphop";
    style.rootNote = 0;
    style.scaleIndex = 1;
    style.degrees = { 0, 5, 3, 6 };
    style.bars = 8;
    style.seed = seed;
    return style;
}
