/*
 * Pins the exact numbers of the seeded random generator, because a song made from a seed changes
 * if any draw does. The generator is a 48-bit linear congruential one: each draw advances the
 * state passed by reference and takes its result from the upper bits. Two helpers run a step
 * backwards, so a test can choose the state that a draw will land on.
 */
#include "song/seeded-random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The inverse of the multiplier modulo 2^48, so a test can build the state that precedes
// a chosen next state.
uint64_t multiplierInverse()
{
    // Newton's iteration for an odd multiplier: 1 is right in the lowest bit, and each round
    // doubles the number of right bits, so six rounds give 64, more than the 48 kept.
    uint64_t inverse = 1;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - rng::kMultiplier * inverse;
    return inverse & rng::kMask48;
}

uint64_t stateBefore(uint64_t next)
{
    // Undoes state * multiplier + addend. The subtraction may wrap below zero, which does no harm
    // because 2^48 divides 2^64.
    return ((next - rng::kAddend) * multiplierInverse()) & rng::kMask48;
}
} // namespace

TEST(SeededRandom, stepFromZeroGivesElevenAndZeroDraws)
{
    // Zero times the multiplier leaves just the addend, 11. The draws drop the low 16 bits of the
    // state, so 11 comes out as 0 in every form.
    uint64_t state = 0;
    EXPECT_EQ(rng::lcgStep(state), 11u);

    for (int n : { 1, 3, 5, 7, 9, 1000 })
    {
        uint64_t s = 0;
        EXPECT_EQ(rng::below(s, n), 0) << n;
    }
    uint64_t s = 0;
    EXPECT_EQ(rng::unitFloat(s), 0.0f);
    s = 0;
    EXPECT_EQ(rng::bits32(s), 0u);
}

TEST(SeededRandom, bits32SequenceFromSeed42)
{
    uint64_t state = rng::stateFromSeed(42);
    const std::vector<uint32_t> expected { 0x00f692ddu, 0xb39e2befu, 0xebb75812u, 0x87da010cu, 0x698013a6u };
    for (auto value : expected)
        EXPECT_EQ(rng::bits32(state), value);
}

TEST(SeededRandom, drawFormsGiveExactValues)
{
    uint64_t state = 42;
    EXPECT_FLOAT_EQ(rng::unitFloat(state), 0.0037624158430844545f);

    state = 12345;
    std::vector<int> belowSeven;
    for (int i = 0; i < 6; ++i)
        belowSeven.push_back(rng::below(state, 7));
    EXPECT_EQ(belowSeven, (std::vector<int> { 0, 5, 0, 4, 0, 6 }));

    state = 12345;
    std::vector<int> symmetricTwo;
    for (int i = 0; i < 6; ++i)
        symmetricTwo.push_back(rng::symmetric(state, 2));
    // Both ends are reachable: the range for 2 is -2 to 2, five values.
    EXPECT_EQ(symmetricTwo, (std::vector<int> { -2, 1, -2, 1, -2, 2 }));

    state = 12345;
    std::vector<int> top3;
    for (int i = 0; i < 4; ++i)
        top3.push_back(rng::topBits3(state));
    EXPECT_EQ(top3, (std::vector<int> { 0, 6, 0, 5 }));

    state = 12345;
    std::vector<int> top2;
    for (int i = 0; i < 4; ++i)
        top2.push_back(rng::topBits2(state));
    // These are the three-bit draws above without their lowest bit: 6 becomes 3 and 5 becomes 2.
    EXPECT_EQ(top2, (std::vector<int> { 0, 3, 0, 2 }));

    EXPECT_FLOAT_EQ(rng::keyedUnit(100), 0.008958132937550545f);
}

TEST(SeededRandom, unitFloatNeverReachesOne)
{
    // The next state has 32 one bits above the low 16, so the draw is the largest there is. The
    // 0x1234 below them must not show in it.
    uint64_t state = stateBefore(0xFFFFFFFF0000ULL | 0x1234);
    uint64_t probe = state;
    EXPECT_EQ(rng::bits32(probe), 0xFFFFFFFFu);

    float u = rng::unitFloat(state);
    EXPECT_EQ(u, rng::kUnitFloatMax);
    uint32_t bitsOfU;
    std::memcpy(&bitsOfU, &u, sizeof bitsOfU);
    // 1.0f has the bits 0x3F800000, so this is two float steps below it.
    EXPECT_EQ(bitsOfU, 0x3F7FFFFEu);

    state = stateBefore(0xFFFFFFFF0000ULL);
    // The largest draw must give n - 1, not n, or an index made from it would run past the end of
    // a list.
    EXPECT_EQ(rng::below(state, 9), 8);
}

TEST(SeededRandom, onlyTheLow48BitsOfTheStateMatter)
{
    uint64_t masked = 987654321;
    // Sets bits above the 48 that count. They must not leak into a draw, even after many steps.
    uint64_t dirty = masked | (0xABCDULL << 48);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(rng::bits32(masked), rng::bits32(dirty));
}

TEST(SeededRandom, sameSeedGivesSameDraws)
{
    // A negative seed is taken modulo 2^32, so -5 and 0xFFFFFFFB are one seed.
    uint64_t a = rng::stateFromSeed(static_cast<uint32_t>(-5));
    uint64_t b = rng::stateFromSeed(0xFFFFFFFBu);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(rng::below(a, 1000), rng::below(b, 1000));
}

TEST(SeededRandom, driverSeedMix)
{
    struct Case
    {
        uint32_t seed, motif, expected;
    };
    // In the last row the motif cancels the other terms of the mix to 0, and the result is 1, so
    // the mix does not hand out a zero seed.
    const Case cases[] = {
        { 42, 7, 0x37ab5668u },
        { 0, 0, 0xC2B2AE35u },
        { 1, 0x9E3779B9u ^ 0xC2B2AE35u, 1u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rng::mixDriverSeed(c.seed, c.motif), c.expected) << c.seed << " " << c.motif;
}

TEST(SeededRandom, scaledSeedStateWrapsAtThirtyTwoBits)
{
    EXPECT_EQ(rng::stateFromScaledSeed(0), 0x9E3779B9ULL);
    // The sum is 0x13C6EF36A, which needs 33 bits. Cutting it to 32 leaves 0x3C6EF36A.
    EXPECT_EQ(rng::stateFromScaledSeed(1), static_cast<uint64_t>(static_cast<uint32_t>(0x9E3779B1ULL + 0x9E3779B9ULL)));
    EXPECT_LT(rng::stateFromScaledSeed(0xFFFFFFFFu), 1ULL << 32);
}
