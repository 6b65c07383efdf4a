#pragma once

#include <cstdint>

struct ParsedStyle;

/** The two streams of the parser that the family ranges continue to draw from. */
struct StyleDrawStreams
{
    uint64_t a = 0;
    uint64_t b = 0;
};

/** Keeps the style's groove inside what its family sounds like: hat grid and flags, drum
    weights, swing, density, energy and the family's patterns. `bassChoice` is the bass draw's
    lower two bits and `grooveDraw` the groove draw; later takes (takeSeed above 1) also
    redraw the motif's rhythm and contour for the families that name them. */
void applyFamilyRanges(ParsedStyle& style, StyleDrawStreams& streams, int bassChoice, int grooveDraw,
                       uint32_t takeSeed);
