/*
 * Checks a voice's amp and filter envelopes against levels worked out by hand, then checks the
 * stepping form against the direct one. advanceVoiceEnvelopes updates two running levels for one
 * sample from age, gate and accent. The held stages follow from the age alone, while the release
 * scales the level passed in. VoiceEnvelopeStep must match it sample by sample, and
 * VoiceEnvelopeCache must hand out steps that fit each call's settings.
 */
#include "engine/engine-voice.h"
#include "engine/voice-envelopes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double dt = 1.0 / 44100.0;

PresetTone plainTone()
{
    PresetTone tone = defaultVoiceTone();
    tone.ampAttack = 0.01f;
    tone.ampDecay = 0.3f;
    tone.ampSustain = 0.5f;
    return tone;
}

double ampAt(const PresetTone& tone, double age, double gate, double accent)
{
    // The level starts from zero, so this only suits ages within the gate: a release would scale
    // that zero and stay at 0.
    double amp = 0.0;
    double filter = 0.0;
    advanceVoiceEnvelopes(tone, amp, filter, age, gate, dt, accent);
    return amp;
}
} // namespace

TEST(VoiceEnvelopes, AttackShortensWithAccentAndIsCappedByAShortGate)
{
    struct Case
    {
        double gate;
        bool oneShot;
        double accent;
        double attack;
    };
    // An attack of 0.01 s becomes 0.0078 at accent 1 (times 0.78) and 0.0128 at accent 0 (times
    // 1.28). A gate of 0.015 s caps it at 0.4 of the gate, 0.006, unless the tone is a one-shot.
    // For 0.009 s that share would be 0.0036, and the floor of 0.004 applies.
    const Case cases[] = {
        { 1.0, false, 1.0, 0.0078 },
        { 1.0, false, 0.0, 0.0128 },
        { 0.015, false, 1.0, 0.006 },
        { 0.015, true, 1.0, 0.0078 },
        { 0.009, false, 1.0, 0.004 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attack);
        PresetTone tone = plainTone();
        tone.oneShot = c.oneShot;
        // Linear attack: halfway through it the level is one half.
        EXPECT_NEAR(ampAt(tone, c.attack * 0.5, c.gate, c.accent), 0.5, 1e-6);
        EXPECT_NEAR(ampAt(tone, c.attack * 0.999, c.gate, c.accent), 0.999, 1e-6);
    }
}

TEST(VoiceEnvelopes, HeldShapeFollowsDelayCurveHoldAndDecayToSustain)
{
    PresetTone tone = plainTone();
    tone.ampDelay = 0.05f;
    tone.ampHold = 0.1f;
    tone.attackCurve = 2.0f;
    const double attack = 0.0078;
    EXPECT_EQ(ampAt(tone, 0.04, 10.0, 1.0), 0.0);
    EXPECT_NEAR(ampAt(tone, 0.05 + attack * 0.5, 10.0, 1.0), 0.25, 1e-6);
    EXPECT_EQ(ampAt(tone, 0.05 + attack + 0.05, 10.0, 1.0), 1.0);
    // One decay time after the hold, 1/e of the distance to sustain is left: 0.5 + 0.5 * 0.368 =
    // 0.684.
    EXPECT_NEAR(ampAt(tone, 0.05 + attack + 0.1 + 0.3, 10.0, 1.0), 0.5 + 0.5 * std::exp(-1.0), 1e-6);
    tone.ampSustain = 1.7f;
    EXPECT_NEAR(ampAt(tone, 5.0, 10.0, 1.0), 1.0, 1e-12);
    // A decay below 40 ms counts as 40 ms.
    tone.ampSustain = 0.0f;
    tone.ampHold = 0.0f;
    tone.ampDecay = 0.001f;
    EXPECT_NEAR(ampAt(tone, 0.05 + attack + 0.04, 10.0, 1.0), std::exp(-1.0), 1e-6);
}

TEST(VoiceEnvelopes, FilterEnvelopeRisesLinearlyWhateverTheAttackCurve)
{
    PresetTone tone = plainTone();
    tone.attackCurve = 3.0f;
    tone.filterAttack = 0.02f;
    double amp = 0.0;
    double filter = 0.0;
    // Accent 1 scales the filter attack from 0.02 to 0.016 s, so this age is halfway. A curve of 3
    // would give 0.125 there instead of 0.5.
    double returned = advanceVoiceEnvelopes(tone, amp, filter, 0.02 * 0.8 * 0.5, 10.0, dt, 1.0);
    EXPECT_NEAR(filter, 0.5, 1e-6);
    EXPECT_EQ(returned, filter);
}

TEST(VoiceEnvelopes, ReleaseFallsByItsTimeConstantPerSample)
{
    PresetTone tone = plainTone();
    tone.ampRelease = 0.25f;
    tone.filterRelease = 0.01f;
    double amp = 0.8;
    double filter = 0.6;
    // The age is past the gate, so one call applies one sample of release. At 0.25 s the time
    // constant is 11025 samples.
    advanceVoiceEnvelopes(tone, amp, filter, 0.5, 0.4, dt, 1.0);
    EXPECT_NEAR(amp, 0.8 * std::exp(-1.0 / 11025.0), 1e-12);
    // Releases shorter than 30 ms count as 30 ms.
    EXPECT_NEAR(filter, 0.6 * std::exp(-dt / 0.03), 1e-12);
}

TEST(VoiceEnvelopes, SteppingThroughANoteMatchesTheClosedFormEverySample)
{
    PresetTone tone = plainTone();
    tone.ampDelay = 0.01f;
    tone.ampHold = 0.02f;
    tone.filterHold = 0.005f;
    const double gate = 1.5;
    VoiceEnvelopeStep stepper(tone, gate, dt, 0.7);
    double steppedAmp = 0.0, steppedFilter = 0.0, exactAmp = 0.0, exactFilter = 0.0;
    double age = 0.0;
    for (int i = 0; i < 2 * 44100; ++i)
    {
        // Both forms get the same accumulated age. The run goes on 0.5 s past the gate, where each
        // form scales its own previous level and any drift would build up.
        age += dt;
        stepper.advance(steppedAmp, steppedFilter, age);
        advanceVoiceEnvelopes(tone, exactAmp, exactFilter, age, gate, dt, 0.7);
        ASSERT_NEAR(steppedAmp, exactAmp, 1e-12) << "sample " << i;
        ASSERT_NEAR(steppedFilter, exactFilter, 1e-12) << "sample " << i;
    }
}

TEST(VoiceEnvelopes, CachedStepsFollowEveryChangeOfToneGateAndAccent)
{
    PresetTone tone = plainTone();
    VoiceEnvelopeCache cache;
    const double attack = cache.steps(tone, 1.0, dt, 1.0).ampShape().attack;
    EXPECT_NEAR(attack, 0.0078, 1e-9);

    tone.ampAttack = 0.02f;
    EXPECT_NEAR(cache.steps(tone, 1.0, dt, 1.0).ampShape().attack, 0.02 * 0.78, 1e-9);
    // A choke shortens the gate, and with it the attack cap.
    EXPECT_NEAR(cache.steps(tone, 0.01, dt, 1.0).ampShape().attack, 0.004, 1e-12);
    EXPECT_NEAR(cache.steps(tone, 1.0, dt, 0.0).ampShape().attack, 0.02 * 1.28, 1e-9);

    // The same settings give steps restarted: their decay is anchored afresh, exactly.
    tone.ampAttack = 0.01f;
    VoiceEnvelopeStep& steps = cache.steps(tone, 10.0, dt, 1.0);
    double amp = 0.0, filter = 0.0;
    steps.advance(amp, filter, 0.5);
    steps.advance(amp, filter, 0.5 + dt);
    // The age jumps from about 0.5 to 2.0 s, far more than one sample, so steps that merely
    // carried on from the last advance would miss the exact level.
    cache.steps(tone, 10.0, dt, 1.0).advance(amp, filter, 2.0);
    double exactAmp = 0.0, exactFilter = 0.0;
    advanceVoiceEnvelopes(tone, exactAmp, exactFilter, 2.0, 10.0, dt, 1.0);
    EXPECT_EQ(amp, exactAmp);
}
