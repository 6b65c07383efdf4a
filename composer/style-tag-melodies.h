#pragma once

#include "song/arrangement.h"
#include "song/parsed-style.h"

#include <array>

// The two fixed melodies of tagged styles: the trap hook and the style-tag melody. Each
// draws from a generator of its own, seeded from the style, so the song's shared generator
// is left untouched.

struct TrapHookRow
{
    std::array<int, 6> degrees;
    std::array<int, 6> steps;
};

inline constexpr std::array<TrapHookRow, 3> trapHookRows { {
    { { 4, 2, 1, 0, 2, 0 }, { 0, 3, 6, 10, 18, 24 } },
    { { 2, 4, 2, 1, 0, 0 }, { 0, 4, 7, 12, 19, 26 } },
    { { 0, 2, 4, 2, 1, 0 }, { 2, 5, 10, 16, 22, 27 } },
} };

using TwoBarLine = std::array<int, 8>;

inline constexpr std::array<TwoBarLine, 4> styleTagRhythms { {
    { 0, 3, 6, 10, 16, 19, 23, 27 },
    { 2, 5, 8, 12, 16, 20, 23, 28 },
    { 0, 4, 7, 10, 18, 21, 24, 28 },
    { 1, 4, 8, 11, 17, 20, 24, 27 },
} };

inline constexpr std::array<TwoBarLine, 4> streetContours { {
    { 4, 2, 1, 0, 4, 2, 1, 0 },
    { 0, 4, 3, 2, 0, 4, 2, 1 },
    { 2, 4, 2, 0, 2, 4, 1, 0 },
    { 4, 6, 4, 2, 4, 3, 2, 0 },
} };

/** The hook row of a motif seed. */
const TrapHookRow& trapHookRowFor(uint32_t motifSeed);

/** The trap hook on the first melodic part and its root-and-fifth on the second. */
void writeTrapHook(Arrangement& song, const ParsedStyle& style);

/** The style tag's two-bar motif on the first part and a voice-led chord layer on the others. */
void writeStyleTagMelody(Arrangement& song, const ParsedStyle& style);
