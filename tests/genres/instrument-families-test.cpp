/*
 * Pins the numbers behind instrument articulation and the velocities made from them.
 * makeFamilyArticulation starts from a family's values and adjusts them for genre and role,
 * articulationFor first finds the family from a role, an id and a voice kind, and accentVelocity
 * turns the result into a note velocity. That last step draws from a random state passed by
 * reference, so the tests compare states as well as results.
 */
#include "genres/instrument-families.h"

#include "song/seeded-random.h"

#include <gtest/gtest.h>

TEST(FamilyArticulation, boomBapPianoTextureAsWorkedThrough)
{
    const auto a = makeFamilyArticulation(PianoKeys, "boombap", Texture);
    EXPECT_EQ(a.name, "PianoKeys");
    EXPECT_EQ(a.accent, (std::array<float, 4> { 0.72f, 0.7f, 0.78f, 0.68f }));
    // The factors are repeated as floats so that EXPECT_EQ can ask for the identical value; the
    // decimal after it only has to agree within float rounding.
    EXPECT_EQ(a.accentBonus, 0.1f * 0.5f);
    EXPECT_FLOAT_EQ(a.accentBonus, 0.05f);
    EXPECT_EQ(a.sustain, 0.95f * 1.15f * 0.85f);
    EXPECT_FLOAT_EQ(a.sustain, 0.928625f);
    EXPECT_EQ(a.rake, 0.45f);
    EXPECT_EQ(a.chopAffinity, 0.35f);
}

TEST(FamilyArticulation, genreAndRoleRules)
{
    EXPECT_EQ(makeFamilyArticulation(Pads, "trap", Bed).sustain, 0.85f);
    // The genre text is matched without regard to case, so TRAP gives the long 808 sustain, while
    // phonk cuts the same family to 0.55.
    EXPECT_EQ(makeFamilyArticulation(Eight08, "TRAP", Lead).sustain, 1.4f);
    EXPECT_EQ(makeFamilyArticulation(Eight08, "phonk", Lead).sustain, 0.55f);

    const auto country = makeFamilyArticulation(Guitar, "country", Lead);
    EXPECT_EQ(country.rake, 1.35f);
    EXPECT_EQ(country.humanizeTicks, 8);

    const auto counter = makeFamilyArticulation(Pluck, "drill", CounterMelody);
    EXPECT_EQ(counter.sustain, 0.38f * 0.85f);
    EXPECT_EQ(counter.humanize, 0.14f + 0.05f);

    const auto accent = makeFamilyArticulation(BellsMallets, "", Accent);
    EXPECT_EQ(accent.accentBonus, 0.18f + 0.1f);
    EXPECT_EQ(accent.legato, 0.15f * 0.4f);

    // No family answers to 12, so the name becomes Generic and the fields stay as
    // default-constructed.
    const auto outside = makeFamilyArticulation(static_cast<InstrumentFamily>(12), "rnb", Lead);
    const FamilyArticulation defaults;
    EXPECT_EQ(outside.name, "Generic");
    EXPECT_EQ(outside.accent, defaults.accent);
    EXPECT_EQ(outside.sustain, defaults.sustain);
    EXPECT_EQ(outside.humanizeTicks, defaults.humanizeTicks);
}

TEST(FamilyArticulation, familyFromRoleIdAndVoiceKind)
{
    struct Case
    {
        const char* role;
        const char* id;
        int voiceKind;
        InstrumentFamily family;
    };
    // A telling id beats the role: gtr-nylon gives Guitar although the role says pad. With id x,
    // voice kind 6 gives Pluck, and at kind 0 the role decides.
    const Case cases[] = {
        { "Lead", "mystery", 0, Generic },     { "pad", "gtr-nylon", 9, Guitar },     { "lead", "808-long", 7, Eight08 },
        { "lead", "EP-Velvet", 0, RhodesEp },  { "x", "mel-bell", 0, BellsMallets },  { "x", "x", 6, Pluck },
        { "pad", "x", 0, Pads },               { "x", "str-dark-low", 0, Strings },   { "x", "keys-chop", 0, PianoKeys },
        { "counter", "x", 0, SynthLead },      { "x", "keys-atm", 12, Pads },
    };
    for (const auto& c : cases)
        EXPECT_EQ(articulationFor(c.role, c.id, c.voiceKind, "trap", Lead).family, c.family) << c.role << " " << c.id;
}

TEST(AccentVelocity, fusedFormulaAndClamps)
{
    const auto a = makeFamilyArticulation(SynthLead, "", Lead);
    uint64_t state = 12345;
    uint64_t probe = state;
    const float u = rng::unitFloat(probe);
    // std::fma rounds once, so a separate multiply and add could differ in the last bit. For u
    // between 0 and 1 the jitter is at most 0.02 either way, or 1.8 steps at velocity 90.
    const float expected = std::fma(u - 0.5f, 0.04f, a.accent[2] + a.accentBonus) * 90.0f;
    EXPECT_EQ(accentVelocity(a, 2, 90, true, state), static_cast<int>(std::nearbyint(expected)));
    EXPECT_EQ(state, probe);

    // Equal seeds leave the step index as the only difference: -1 is clamped to 0 and 7 to 3, the
    // ends of the four accents.
    uint64_t s1 = 77, s2 = 77;
    EXPECT_EQ(accentVelocity(a, -1, 100, false, s1), accentVelocity(a, 0, 100, false, s2));
    s1 = s2 = 78;
    EXPECT_EQ(accentVelocity(a, 7, 100, false, s1), accentVelocity(a, 3, 100, false, s2));
    EXPECT_NE(s1, 78u);

    uint64_t s = 5;
    EXPECT_EQ(accentVelocity(a, 0, 0, false, s), 1);
    EXPECT_EQ(accentVelocity(a, 0, 200, false, s), 120);
}
