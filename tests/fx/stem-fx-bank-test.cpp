/*
 * Checks how settings travel from a bank's editable params to the chains that process audio. A
 * test writes into params and calls publishParams to offer the records; applyPendingParams,
 * prepare or the layer bank's reset then hands them to the chains, where the result is read back.
 * Until the bank is prepared, applyPendingParams hands nothing over. One test runs the publishing
 * and applying sides on two threads at once, and the last follows the same path through a group of
 * banks.
 */
#include "fx/fx-bypass-mask.h"
#include "fx/layer-fx-bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

// Sets the process-wide environment variable for one scope, with nullptr standing for a variable
// that is absent. The destructor removes it, so the next case or test starts without it.
struct ScopedStemBypass
{
    explicit ScopedStemBypass(const char* value)
    {
        if (value == nullptr)
            unsetenv(bypassStemFxVariable);
        else
            setenv(bypassStemFxVariable, value, 1);
    }
    ~ScopedStemBypass() { unsetenv(bypassStemFxVariable); }
};
} // namespace

TEST(StemFxBank, AnUnpreparedBankKeepsItsSettingsWaiting)
{
    StemFxBank bank;
    EXPECT_TRUE(bank.hasPendingParams());
    bank.params[2].enabled = false;
    bank.publishParams();
    bank.applyPendingParams();
    // Still pending because the bank is not prepared yet: the edit is kept, and the chain stays
    // enabled until prepare applies it below.
    EXPECT_TRUE(bank.hasPendingParams());
    EXPECT_TRUE(bank.chains[2].enabled);

    bank.prepare(blockSize, sampleRate);
    EXPECT_FALSE(bank.hasPendingParams());
    EXPECT_FALSE(bank.chains[2].enabled);
    EXPECT_TRUE(bank.chains[1].enabled);
}

TEST(StemFxBank, TheDeveloperSwitchBypassesOnYesTrueAndOne)
{
    struct Case
    {
        const char* value;
        bool before;
        bool expected;
    };
    // Where the variable is set, before is the opposite of expected, so a row passes only if
    // prepare really changed the flag. The two unset rows start from either state and must keep
    // it.
    const Case cases[] = {
        { "yes", false, true }, { "Yes", false, true }, { "true", false, true }, { "1", false, true },
        { "no", true, false },  { "0", true, false },   { "", true, false },     { nullptr, true, true },
        { nullptr, false, false },
    };
    for (const auto& c : cases)
    {
        ScopedStemBypass variable(c.value);
        StemFxBank bank;
        // Assigned after construction and before prepare, so the value checked below is the one
        // prepare leaves behind.
        bank.bypassAll = c.before;
        bank.prepare(blockSize, sampleRate);
        EXPECT_EQ(bank.bypassAll, c.expected) << (c.value == nullptr ? "unset" : c.value);
    }
}

TEST(StemFxBank, SettingsAreHeldToWhatTheChainsAccept)
{
    StemFxBank bank;
    bank.prepare(blockSize, sampleRate);
    StemFxParams& a = bank.params[0];
    // Values beyond the limits come back as the nearest limit: a reverb type of 9 becomes 5, a
    // pre-delay of 300 ms becomes 250 and an input of 30 dB becomes 18.
    a.delayTime = 0.0f;
    a.delayLowCut = 10.0f;
    a.delayHighCut = 500.0f;
    a.reverbType = 9;
    a.reverbPreDelayMs = 300.0f;
    a.reverbDecaySec = 0.0f;
    a.limitInput = 30.0f;
    a.limitLookahead = 20.0f;
    a.limitOutputDb = 5.0f;
    StemFxParams& b = bank.params[1];
    b.delayTime = 5000.0f;
    b.delayLowCut = 0.0f;
    b.delayHighCut = 19999.0f;
    b.limitThresh = -20.0f;
    bank.publishParams();
    bank.applyPendingParams();

    DelaySettings delayA = bank.chains[0].delaySettings();
    EXPECT_EQ(delayA.timeMs, 1.0f);
    EXPECT_EQ(delayA.lowCutHz, 20.0f);
    EXPECT_EQ(delayA.highCutHz, 1000.0f);
    EXPECT_EQ(bank.chains[0].reverbSettings().type, 5);
    EXPECT_EQ(bank.chains[0].reverbSettings().preDelayMs, 250.0f);
    EXPECT_EQ(bank.chains[0].reverbSettings().decaySec, 0.1f);
    EXPECT_EQ(bank.chains[0].limiterSettings().inputDb, 18.0f);
    EXPECT_EQ(bank.chains[0].limiterSettings().lookaheadMs, 10.0f);
    EXPECT_EQ(bank.chains[0].limiterSettings().outputDb, 3.0f);

    DelaySettings delayB = bank.chains[1].delaySettings();
    EXPECT_EQ(delayB.timeMs, 2000.0f);
    // Zero is kept as it is, although chain 0's 10 Hz was raised to 20: the low cut accepts 0 or a
    // value from 20 Hz up.
    EXPECT_EQ(delayB.lowCutHz, 0.0f);
    EXPECT_EQ(delayB.highCutHz, 20000.0f);
    // Chain 2 was left at its defaults, so equal values show that limitThresh moves neither the
    // ceiling nor the input gain.
    EXPECT_EQ(bank.chains[1].limiterSettings().ceilingDb, bank.chains[2].limiterSettings().ceilingDb);
    EXPECT_EQ(bank.chains[1].limiterSettings().inputDb, bank.chains[2].limiterSettings().inputDb);
}

TEST(StemFxBank, EqualiserAndCompressorReachTheChain)
{
    StemFxBank bank;
    bank.prepare(blockSize, sampleRate);
    StemFxParams& p = bank.params[6];
    // A full low knob is (1.0 - 0.5) * 16 = 8 dB. Half compression is -6 - 0.5 * 18 = -15 dB at a
    // ratio of 1 + 0.5 * 7 = 4.5.
    p.eqLow = 1.0f;
    p.comp = 0.5f;
    stemFxFromKnobs(p);
    // Set after the knobs are expanded, so the expansion cannot overwrite it.
    p.eq.bypass = true;
    bank.publishParams();
    bank.applyPendingParams();

    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    bank.chains[6].process(buffer);
    ParametricEqState active = bank.chains[6].activeEq();
    EXPECT_TRUE(active.bypass);
    EXPECT_EQ(active.numBands, 3);
    EXPECT_EQ(active.bands[0].gain, 8.0f);
    EXPECT_EQ(bank.chains[6].getCompThresholdDb(), -15.0f);
    EXPECT_EQ(bank.chains[6].getCompRatio(), 4.5f);
}

TEST(StemFxBank, TheAudioThreadOnlyEverSeesWholeSettings)
{
    StemFxBank bank;
    bank.prepare(blockSize, sampleRate);
    // The defaults do not keep the invariant below, so the chain starts from a record that does:
    // an audio thread that runs before the first publish must not count the defaults as torn.
    bank.params[3].delayTime = 1.0f;
    bank.params[3].compAttack = 1.0f;
    bank.publishParams();
    bank.applyPendingParams();
    ASSERT_EQ(bank.chains[3].delaySettings().timeMs, bank.chains[3].getCompAttackMs());
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread audio([&] {
        while (!stop.load())
        {
            bank.applyPendingParams();
            // Every published record has its delay time equal to its compressor attack.
            const MixFx& chain = bank.chains[3];
            // Exact comparison works because the test stores the same whole number, 1 to 100, in
            // both fields, and a float holds those exactly.
            if (chain.delaySettings().timeMs != chain.getCompAttackMs())
                torn.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        // Within both the compressor attack range (to 100 ms) and the delay time range.
        float value = static_cast<float>(1 + i % 100);
        // Both fields change before the one publish, so a mismatch on the other thread can only
        // come from a record handed over in parts. While that thread runs, this one writes params
        // and leaves the chains alone.
        bank.params[3].delayTime = value;
        bank.params[3].compAttack = value;
        bank.publishParams();
    }
    // Stop and join come before the count is read, so no late increment is missed and the bank
    // outlives its reader.
    stop.store(true);
    audio.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(LayerFxBank, ResetToDefaultsDisablesEveryPartChain)
{
    LayerFxBank layers;
    for (auto& bank : layers.banks)
        bank.prepare(blockSize, sampleRate);
    // Part chains start disabled, unlike the chains of a plain StemFxBank, which the first test
    // finds enabled.
    EXPECT_FALSE(layers.banks[0].chains[0].enabled);

    layers.banks[2].params[5].enabled = true;
    layers.banks[2].publishParams();
    layers.partGainDb[2][5] = -6.0f;
    // Here reset brings the published record to the chain; it does not turn the part off.
    layers.reset();
    EXPECT_TRUE(layers.banks[2].chains[5].enabled);

    layers.resetToDefaults();
    EXPECT_EQ(layers.partGainDb[2][5], 0.0f);
    EXPECT_FALSE(layers.banks[2].params[5].enabled);
    // The defaults are published but not yet applied, so the chain follows only at the next reset.
    EXPECT_TRUE(layers.banks[2].hasPendingParams());
    layers.reset();
    EXPECT_FALSE(layers.banks[2].chains[5].enabled);
    EXPECT_FALSE(layers.banks[2].hasPendingParams());
}
