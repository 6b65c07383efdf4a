#pragma once

#include <cstdint>

// The composer's one source of chance: a 48-bit linear congruential generator whose state
// is a plain integer owned by the caller. Every draw advances the state by one step and
// then reads the new state, so the same seed gives the same song note for note.
namespace rng
{
inline constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
inline constexpr uint64_t kAddend = 0xBULL;
inline constexpr uint64_t kMask48 = (1ULL << 48) - 1;

/** The largest value unitFloat returns (the float 0x3F7FFFFE). */
inline constexpr float kUnitFloatMax = 0.9999999f;

/** A state from a 32-bit seed; an int seed is taken as its unsigned bit pattern. */
inline constexpr uint64_t stateFromSeed(uint32_t seed) { return static_cast<uint64_t>(seed); }

/** The state of a stream of its own, spread from a 32-bit seed by the golden-ratio scale:
    seed * 0x9E3779B1 + 0x9E3779B9, wrapping at 32 bits. */
inline constexpr uint64_t stateFromScaledSeed(uint32_t seed)
{
    return stateFromSeed(seed * 0x9E3779B1u + 0x9E3779B9u);
}

/** One step: x = (x * 0x5DEECE66D + 11) mod 2^48. Returns the new state. */
inline uint64_t lcgStep(uint64_t& state)
{
    state = (state * kMultiplier + kAddend) & kMask48;
    return state;
}

/** The 32 high bits of the 48-bit state after one step. */
inline uint32_t bits32(uint64_t& state)
{
    return static_cast<uint32_t>((lcgStep(state) >> 16) & 0xFFFFFFFFULL);
}

/** A float in [0, 0.9999999]: bits32 / 2^32 in single precision, clamped below 1. */
inline float unitFloat(uint64_t& state)
{
    float u = static_cast<float>(bits32(state)) / 4294967296.0f;
    return u > kUnitFloatMax ? kUnitFloatMax : u;
}

/** An integer in 0..n-1 from the high bits (64-bit product); n must be at least 1. */
inline int below(uint64_t& state, int n)
{
    uint64_t product = static_cast<uint64_t>(bits32(state)) * static_cast<uint64_t>(static_cast<uint32_t>(n));
    return static_cast<int>(product >> 32);
}

/** An integer in -a..a. */
inline int symmetric(uint64_t& state, int a)
{
    return below(state, 2 * a + 1) - a;
}

/** A small choice 0..7 from the very top of the state. */
inline int topBits3(uint64_t& state)
{
    return static_cast<int>((lcgStep(state) >> 45) & 7ULL);
}

/** A small choice 0..3 from the very top of the state. */
inline int topBits2(uint64_t& state)
{
    return static_cast<int>((lcgStep(state) >> 46) & 3ULL);
}

/** A one-shot draw keyed on a 32-bit value, for independent yes/no decisions. */
inline float keyedUnit(uint32_t key)
{
    uint64_t state = stateFromSeed(key);
    return unitFloat(state);
}

/** The composition driver's seed mix: never returns 0. */
inline uint32_t mixDriverSeed(uint32_t requestSeed, uint32_t parsedMotifSeed)
{
    constexpr uint32_t kGolden = 0x9E3779B9u;
    constexpr uint32_t kFinalXor = 0xC2B2AE35u;
    uint32_t m = (requestSeed * kGolden) ^ parsedMotifSeed;
    return m == kFinalXor ? 1u : (m ^ kFinalXor);
}

// Offsets of the driver's one-shot decisions, added (32-bit) to the parser's motif seed.
inline constexpr uint32_t kHookRepeatKeyOffset = 3;
inline constexpr uint32_t kScaleHintKeyOffset = 5;
inline constexpr uint32_t kPlanFamilyKeyOffset = 7;

// Keys XORed into the mixed motif seed by the builder's independent streams.
inline constexpr uint32_t kStreetPatternSeedXor = 0x31FA220u;
inline constexpr uint32_t kGrooveHatsSeedXor = 0x8135u;
inline constexpr uint32_t kGrooveSnareSeedXor = 0x1593u;
inline constexpr uint32_t kGrooveKickSeedXor = 0x7331u;
} // namespace rng
