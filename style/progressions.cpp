/*
 * Turns a number into a four-chord progression for a style. The key quality picks one of two
 * sixteen-row tables, a single scrambling step on the number picks the row, and that row's degrees
 * and name are written to the style together. isMinor must be settled before the call, because
 * changing it later leaves the earlier degrees in place.
 */
#include "style/progressions.h"

#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <array>

namespace
{
struct Progression
{
    std::array<int32_t, 4> degrees;
    const char* name;
};

constexpr std::array<Progression, 16> kMinorProgressions { {
    { { 0, 5, 3, 6 }, "i-VI-III-VII" },
    { { 0, 5, 3, 4 }, "i-VI-III-iv" },
    { { 0, 6, 5, 6 }, "i-VII-VI-VII" },
    { { 0, 3, 4, 0 }, "i-III-IV-i" },
    { { 0, 5, 0, 6 }, "i-VI-i-VII" },
    { { 0, 4, 5, 3 }, "i-v-VI-IV" },
    { { 0, 6, 3, 5 }, "i-VII-III-VI" },
    { { 0, 3, 5, 6 }, "i-III-VI-VII" },
    { { 0, 2, 5, 6 }, "i-II-VI-VII" },
    { { 5, 0, 6, 3 }, "VI-i-VII-III" },
    { { 0, 5, 6, 4 }, "i-VI-VII-v" },
    { { 3, 0, 5, 6 }, "III-i-VI-VII" },
    { { 0, 6, 0, 5 }, "i-VII-i-VI" },
    { { 0, 4, 0, 6 }, "i-v-i-VII" },
    { { 6, 5, 0, 3 }, "VII-VI-i-III" },
    { { 0, 3, 6, 5 }, "i-III-VII-VI" },
} };

// Degrees count from zero here, so { 1, 4, 0, 5 } is ii-V-I-vi.
constexpr std::array<Progression, 16> kMajorProgressions { {
    { { 0, 4, 5, 3 }, "I-V-vi-IV" },
    { { 5, 3, 0, 4 }, "vi-IV-I-V" },
    { { 0, 3, 5, 4 }, "I-IV-vi-V" },
    { { 0, 5, 3, 4 }, "I-vi-IV-V" },
    { { 0, 4, 3, 4 }, "I-V-IV-V" },
    { { 0, 4, 5, 0 }, "I-V-vi-I" },
    { { 3, 0, 4, 5 }, "IV-I-V-vi" },
    { { 0, 5, 4, 3 }, "I-vi-V-IV" },
    { { 1, 4, 0, 5 }, "ii-V-I-vi" },
    { { 0, 3, 0, 4 }, "I-IV-I-V" },
    { { 5, 0, 3, 4 }, "vi-I-IV-V" },
    { { 0, 2, 5, 4 }, "I-iii-vi-V" },
    { { 3, 4, 0, 5 }, "IV-V-I-vi" },
    { { 0, 5, 1, 4 }, "I-vi-ii-V" },
    { { 4, 5, 3, 0 }, "V-vi-IV-I" },
    { { 0, 4, 1, 5 }, "I-V-ii-vi" },
} };
} // namespace

void pickProgression(ParsedStyle& style, uint32_t value)
{
    // One generator step on the offset value, read from its top bits; the 64-bit product wraps.
    const uint64_t start = static_cast<uint32_t>(value + static_cast<uint32_t>(rng::kAddend));
    // Bits 44 to 47 give a row from 0 to 15, so neither table needs a bounds check; a table of
    // another length would need another mask. Moving rows changes what existing values give.
    const auto row = static_cast<size_t>(((start * rng::kMultiplier + rng::kAddend) >> 44) & 15u);
    const Progression& chosen = style.isMinor ? kMinorProgressions[row] : kMajorProgressions[row];
    style.degrees = chosen.degrees;
    style.progressionName = chosen.name;
}
