/*
 * Drives an effect rack through its cycle: prepare sets block size and rate, a stock chain or
 * hosted effect is put on a channel named by track and part, and process changes a buffer in
 * place. A part of -1 names a track's own channel, and -1 for both names the master. Hosted
 * effects are fakes that log the block lengths and first samples they receive and can run a
 * callback, which lets a test see or disturb what happens inside the rack. The last two tests use
 * a second thread to show when the rack is busy and when it must stay free.
 */
#include "processor/plugin-fx-rack.h"

#include "fake-effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr float kMinus6DbGain = 0.501187f;

juce::AudioBuffer<float> constantBuffer(float left, float right, int samples = 512)
{
    juce::AudioBuffer<float> buffer(2, samples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), left, samples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), right, samples);
    return buffer;
}

// A ramp, so every sample says where it came from.
juce::AudioBuffer<float> rampBuffer(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < samples; ++index)
            buffer.setSample(channel, index, 0.001f * (float) index + 0.5f * (float) channel);
    return buffer;
}

// Sets the level directly in the settings, so it is not held to the range that setStockFx applies.
StockChainSettings chainAtVolume(float volumeDb)
{
    StockChainSettings settings = defaultStockChain();
    settings.volumeDb = volumeDb;
    return settings;
}

// The stages of a new chain fade to their settings over a few milliseconds; this is the level
// once they have.
juce::AudioBuffer<float> settledBlock(PluginFxRack& rack, int track, int part, float left, float right)
{
    auto buffer = constantBuffer(left, right);
    // Twenty blocks of 512 samples are 10240 samples, about 213 ms at 48 kHz, far longer than the
    // fade.
    for (int round = 0; round < 20; ++round)
    {
        // The input is refilled before each pass because process works in place; otherwise the
        // gain would compound, -6 dB giving 0.25 after two passes instead of 0.5.
        buffer = constantBuffer(left, right);
        rack.process(track, part, buffer);
    }
    return buffer;
}

FakeEffect* install(PluginFxRack& rack, int track, int part, unsigned slot, std::unique_ptr<FakeEffect> effect)
{
    // The rack takes ownership, so this pointer is usable only while the effect stays installed.
    // An empty string from installEffect means success.
    FakeEffect* raw = effect.get();
    EXPECT_EQ(rack.installEffect(track, part, slot, FakeEffect::describe(), std::move(effect), {}), "");
    return raw;
}
} // namespace

TEST(PluginFxRack, aStockChainWithEveryStageBypassedAtUnityIsInactiveAndLeavesTheAudio)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    rack.setStockFx(2, 1, stockChainDefaults(), 0.0f);

    EXPECT_FALSE(rack.hasActiveFx(2, 1));
    EXPECT_FALSE(rack.hasAnyActiveFx());
    auto buffer = constantBuffer(0.5f, -0.25f);
    rack.process(2, 1, buffer);
    // An inactive channel must return the samples bit for bit, hence no tolerance.
    EXPECT_EQ(buffer.getSample(0, 100), 0.5f);
    EXPECT_EQ(buffer.getSample(1, 100), -0.25f);
}

TEST(PluginFxRack, theStockVolumeScalesTheChannelAndSilencesAtMinus100DbOrLower)
{
    struct Case
    {
        float volumeDb;
        float gain;
    };
    // 6 dB is 10^(6/20) = 1.995262. The -140 dB case shows that levels below the -100 dB floor are
    // silent too.
    const std::vector<Case> cases { { -6.0f, kMinus6DbGain }, { -100.0f, 0.0f }, { -140.0f, 0.0f },
                                    { 6.0f, 1.995262f } };
    for (const auto& testCase : cases)
    {
        PluginFxRack rack;
        rack.prepare(512, kRate);
        // The chain goes in through restore because setStockFx would raise -100 dB to -24 dB and
        // the silent cases could not be reached.
        EffectRackContents saved;
        saved.stock[{ 2, 1 }] = chainAtVolume(testCase.volumeDb);
        rack.restore(saved);

        // A chain that silences its channel still counts as active; if it were skipped, the audio
        // would pass at full level.
        EXPECT_TRUE(rack.hasActiveFx(2, 1)) << testCase.volumeDb;
        const auto buffer = settledBlock(rack, 2, 1, 0.5f, -0.25f);
        EXPECT_NEAR(buffer.getSample(0, 300), 0.5f * testCase.gain, 1.0e-5f) << testCase.volumeDb;
        EXPECT_NEAR(buffer.getSample(1, 300), -0.25f * testCase.gain, 1.0e-5f) << testCase.volumeDb;
    }
}

TEST(PluginFxRack, setStockFxHoldsTheVolumeToTheLaneRangeAndMakesTheChainActive)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    rack.setStockFx(0, -1, stockChainDefaults(), -6.0f);
    EXPECT_TRUE(rack.hasActiveFx(0, -1));
    EXPECT_NEAR(settledBlock(rack, 0, -1, 0.5f, 0.5f).getSample(0, 10), 0.5f * kMinus6DbGain, 1.0e-5f);

    // -300 dB is held to -24 dB, the lowest volume setStockFx keeps.
    rack.setStockFx(0, -1, stockChainDefaults(), -300.0f);
    EXPECT_EQ(rack.contents().stock.at({ 0, -1 }).volumeDb, -24.0f);

    StemFxParams reverbOn = stockChainDefaults();
    // At 0 dB the volume has no effect, so the reverb alone makes the chain active. Clearing
    // enabled then switches the whole chain off although the reverb is still not bypassed.
    reverbOn.reverbBypass = false;
    rack.setStockFx(5, 2, reverbOn, 0.0f);
    EXPECT_TRUE(rack.hasActiveFx(5, 2));
    reverbOn.enabled = false;
    rack.setStockFx(5, 2, reverbOn, 0.0f);
    EXPECT_FALSE(rack.hasActiveFx(5, 2));
}

TEST(PluginFxRack, stockParamsOfAChannelWithoutAChainAreTheBypassedDefaults)
{
    PluginFxRack rack;
    // Asking for a channel that was never set gives usable defaults, even before prepare.
    const StemFxParams params = rack.stockParams(4, 4);
    EXPECT_TRUE(params.eq.bypass);
    EXPECT_TRUE(params.compBypass);
    EXPECT_TRUE(params.delayBypass);
    EXPECT_TRUE(params.reverbBypass);
    EXPECT_TRUE(params.limitBypass);
    EXPECT_EQ(params.limitLookahead, 0.0f);
}

TEST(PluginFxRack, onlyTheMasterChannelActiveDoesNotCountAsAnyActiveEffect)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    // The master has both a stock chain and a hosted effect and is active itself, but
    // hasAnyActiveFx looks only at the other channels.
    rack.setStockFx(-1, -1, stockChainDefaults(), -6.0f);
    install(rack, -1, -1, 0, std::make_unique<FakeEffect>(2));
    EXPECT_TRUE(rack.hasActiveFx(-1, -1));
    EXPECT_FALSE(rack.hasAnyActiveFx());

    install(rack, 100, -1, 3, std::make_unique<FakeEffect>(2));
    EXPECT_TRUE(rack.hasAnyActiveFx());
    // A bypassed effect stays in its slot but no longer makes its channel count as active.
    rack.setEffectBypassed(100, -1, 3, true);
    EXPECT_FALSE(rack.hasAnyActiveFx());
}

TEST(PluginFxRack, aMonoEffectHearsLeftAndRightAveragedAndFeedsBothChannels)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    auto* effect = install(rack, 1, 0, 0, std::make_unique<FakeEffect>(1, [](juce::AudioBuffer<float>& block, int) {
        block.applyGain(2.0f);
    }));

    auto buffer = constantBuffer(0.2f, 0.6f);
    rack.process(1, 0, buffer);
    ASSERT_EQ(effect->firstInputs.size(), 1u);
    // The effect hears (0.2 + 0.6) / 2 = 0.4, doubles it, and both channels receive 0.8.
    EXPECT_NEAR(effect->firstInputs[0], 0.4f, 1.0e-6f);
    EXPECT_NEAR(buffer.getSample(0, 7), 0.8f, 1.0e-6f);
    EXPECT_NEAR(buffer.getSample(1, 7), 0.8f, 1.0e-6f);

    // One channel is passed on as it is. Averaging it with a silent right channel would give 0.15
    // instead of 0.3.
    juce::AudioBuffer<float> mono(1, 64);
    juce::FloatVectorOperations::fill(mono.getWritePointer(0), 0.3f, 64);
    rack.process(1, 0, mono);
    EXPECT_NEAR(effect->firstInputs[1], 0.3f, 1.0e-6f);
}

TEST(PluginFxRack, anEffectThatTurnsOutNaNIsBypassedAndTheRestOfTheBufferKeepsItsInput)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    // The effect halves its input and puts one NaN in its second block. The count n starts at 1,
    // so n == 2 covers buffer samples 512 to 1023.
    auto* effect = install(rack, 3, 2, 1, std::make_unique<FakeEffect>(2, [](juce::AudioBuffer<float>& block, int n) {
        block.applyGain(0.5f);
        if (n == 2)
            block.setSample(1, 17, std::numeric_limits<float>::quiet_NaN());
    }));

    const auto input = rampBuffer(2048);
    auto buffer = input;
    rack.process(3, 2, buffer);

    // 2048 samples would make four blocks, but the effect is bypassed as soon as the second fails,
    // so the last two never reach it.
    EXPECT_EQ(effect->blockLengths, (std::vector<int> { 512, 512 }));
    // The first block was finished before the failure and keeps its halved sound.
    for (int index : { 0, 200, 511 })
        EXPECT_FLOAT_EQ(buffer.getSample(0, index), 0.5f * input.getSample(0, index)) << index;
    // The whole failed block returns to its input on both channels, not just the NaN at 512 + 17 =
    // 529 on the right. The later blocks pass through dry.
    for (int index : { 512, 529, 1000, 2047 })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(buffer.getSample(channel, index), input.getSample(channel, index)) << index;

    // The bypass is stored in the slot together with a message, so the reason can still be read
    // after the audio has moved on.
    const SavedEffectSlot slot = rack.slotContents(3, 2, 1);
    EXPECT_TRUE(slot.bypass);
    EXPECT_EQ(slot.message, "Invalid audio: effect bypassed.");
    EXPECT_FALSE(rack.hasActiveFx(3, 2));

    // The bypass outlasts the call: a new buffer passes unchanged and the effect receives no third
    // block.
    auto later = input;
    rack.process(3, 2, later);
    EXPECT_EQ(effect->blockLengths.size(), 2u);
    EXPECT_EQ(later.getSample(0, 100), input.getSample(0, 100));
}

TEST(PluginFxRack, prepareKeepsAtLeast32SamplesAndLongBuffersRunInChunks)
{
    PluginFxRack rack;
    rack.prepare(16, kRate);
    // A block size of 16 is raised to 32, and that is the size buffers are then cut into.
    EXPECT_EQ(rack.getBlockSize(), 32);
    EXPECT_EQ(rack.getSampleRate(), kRate);
    EXPECT_EQ(rack.getClock().sampleRate, kRate);

    auto* effect = install(rack, 0, 0, 0, std::make_unique<FakeEffect>(2));
    auto buffer = rampBuffer(100);
    rack.process(0, 0, buffer);
    // 100 = 3 * 32 + 4, so the remainder runs as a short block and is not padded. Its first sample
    // is number 96 of the buffer.
    EXPECT_EQ(effect->blockLengths, (std::vector<int> { 32, 32, 32, 4 }));
    EXPECT_EQ(effect->firstInputs[3], buffer.getSample(0, 96));
}

TEST(PluginFxRack, theTransportTempoIsAtLeastOneBpm)
{
    struct Case
    {
        double bpm;
        double heard;
    };
    // NaN needs its own case because comparisons with it are false, so a limit written the wrong
    // way round would let it through. Only the tempo is limited; the beat position is kept as
    // given.
    const std::vector<Case> cases { { 0.0, 1.0 }, { -20.0, 1.0 }, { std::nan(""), 1.0 }, { 93.5, 93.5 } };
    for (const auto& testCase : cases)
    {
        PluginFxRack rack;
        rack.setTransport(false, testCase.bpm, 12.0);
        const auto clock = rack.getClock();
        EXPECT_EQ(clock.bpm, testCase.heard) << testCase.bpm;
        EXPECT_EQ(clock.ppqPosition, 12.0);
        EXPECT_FALSE(clock.playing);
    }
}

TEST(PluginFxRack, theClockReportsTimeFromBeatsAndTempo)
{
    PluginFxRack::Clock clock;
    clock.ppqPosition = 8.0;
    clock.bpm = 120.0;
    clock.sampleRate = 48000.0;
    const auto position = clock.getPosition();
    ASSERT_TRUE(position.hasValue());
    // 8 beats at 120 per minute take 8 * 60 / 120 = 4 seconds, which is 192000 samples at 48000
    // Hz.
    EXPECT_EQ(*position->getTimeInSeconds(), 4.0);
    EXPECT_EQ(*position->getTimeInSamples(), 192000);
    EXPECT_EQ(*position->getBpm(), 120.0);
    EXPECT_EQ(position->getTimeSignature()->numerator, 4);
    EXPECT_EQ(position->getTimeSignature()->denominator, 4);
    // Neither the playing flag nor the time signature was set above, so a new clock reports
    // playing in 4/4.
    EXPECT_TRUE(position->getIsPlaying());
}

TEST(PluginFxRack, slotsAreCheckedAndOnlyAudioEffectsAreTaken)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    // Slots run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(rack.installEffect(0, 0, 4, FakeEffect::describe(), std::make_unique<FakeEffect>(2), {}),
              "Each channel has four effect slots.");
    EXPECT_EQ(rack.loadEffectIntoSlot(0, 0, 7, FakeEffect::describe(), {}), "Each channel has four effect slots.");

    auto instrument = FakeEffect::describe();
    instrument.isInstrument = true;
    // The second description is refused by its name alone, matched without regard to case and
    // inside a longer name.
    for (const auto& refused : { instrument, FakeEffect::describe("My VeLtOr Tromz Copy") })
        EXPECT_EQ(rack.installEffect(0, 0, 0, refused, std::make_unique<FakeEffect>(2), {}),
                  "Choose an audio effect, not an instrument or VELTOR Tromz.");

    auto unknownFormat = FakeEffect::describe();
    unknownFormat.pluginFormatName = "AudioUnit";
    EXPECT_EQ(rack.loadEffectIntoSlot(0, 0, 0, unknownFormat, {}),
              "No compatible plug-in format exists for this plug-in");

    // The fake's argument is its channel count: none at all and six are refused with different
    // messages.
    EXPECT_EQ(rack.installEffect(0, 0, 0, FakeEffect::describe(), std::make_unique<FakeEffect>(0), {}),
              "The effect must accept and produce audio.");
    EXPECT_EQ(rack.installEffect(0, 0, 0, FakeEffect::describe(), std::make_unique<FakeEffect>(6), {}),
              "This effect does not support mono or stereo audio without sidechain inputs.");
    // The refused attempts must leave nothing behind, neither a used slot nor an active channel.
    EXPECT_FALSE(rack.hasActiveFx(0, 0));
    EXPECT_FALSE(rack.slotContents(0, 0, 0).isUsed());
}

TEST(PluginFxRack, removingAnEffectEmptiesItsSlot)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    install(rack, 6, 3, 2, std::make_unique<FakeEffect>(2));
    EXPECT_TRUE(rack.slotContents(6, 3, 2).isUsed());
    rack.removeEffect(6, 3, 2);
    // Removing from a slot number out of range does nothing, and the slot emptied just before
    // stays empty.
    rack.removeEffect(6, 3, 9);
    EXPECT_FALSE(rack.slotContents(6, 3, 2).isUsed());
    EXPECT_FALSE(rack.hasActiveFx(6, 3));
}

// While the audio thread's own block runs inside an effect, every other rack call on another
// thread finds the rack busy and returns at once instead of waiting.
TEST(PluginFxRack, aBusyRackLeavesTheAudioUntouchedInsteadOfWaiting)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    rack.setStockFx(4, -1, stockChainDefaults(), -6.0f);
    juce::WaitableEvent entered, release;
    // The callback holds the audio thread inside process until release is signalled. The
    // ten-second limits keep a failed run from hanging forever.
    install(rack, 7, 0, 0, std::make_unique<FakeEffect>(2, [&](juce::AudioBuffer<float>&, int) {
        entered.signal();
        release.wait(10000);
    }));

    std::thread audio([&] {
        auto block = constantBuffer(0.1f, 0.1f);
        rack.process(7, 0, block);
    });
    // The checks may start only once the effect is really running; before that the rack could
    // still be free.
    ASSERT_TRUE(entered.wait(10000));

    auto buffer = constantBuffer(1.0f, 1.0f);
    rack.process(4, -1, buffer);
    EXPECT_EQ(buffer.getSample(0, 0), 1.0f);
    // This channel does have an active chain. False here means the rack could not be asked, so
    // callers must not read it as proof that no effects are set.
    EXPECT_FALSE(rack.hasActiveFx(4, -1));
    EXPECT_FALSE(rack.hasAnyActiveFx());
    rack.setTransport(true, 90.0, 1.0);

    release.signal();
    audio.join();
    // The tempo sent while the rack was busy was dropped, not queued: the clock still shows its
    // starting 120, not 90.
    EXPECT_EQ(rack.getClock().bpm, 120.0);
    rack.process(4, -1, buffer);
    // The buffer came through the busy call at 1.0. Any value below 0.9 shows the chain now runs,
    // without waiting for the fade to settle near 0.501.
    EXPECT_LT(buffer.getSample(0, 0), 0.9f);
}

// Creating, preparing and asking an effect for its state are slow on real plug-ins; the
// rack stays free for the audio thread meanwhile.
TEST(PluginFxRack, loadingAndSavingAnEffectNeverHoldTheRack)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    rack.setStockFx(4, -1, stockChainDefaults(), -6.0f);
    auto processesFreely = [&rack] {
        auto buffer = constantBuffer(1.0f, 1.0f);
        // A separate thread makes the attempt because a re-entrant lock would admit the thread
        // that already holds it and hide the problem. A busy rack returns at once, so the join
        // cannot deadlock.
        std::thread audio([&] { rack.process(4, -1, buffer); });
        audio.join();
        return buffer.getSample(0, 0) < 0.9f;
    };

    auto loading = std::make_unique<FakeEffect>(2);
    bool freeWhileLoading = false;
    // The callback runs inside installEffect, when the effect is prepared, and must be set before
    // ownership moves to the rack.
    loading->onPrepare = [&] { freeWhileLoading = processesFreely(); };
    auto* effect = install(rack, 2, 2, 0, std::move(loading));
    EXPECT_TRUE(freeWhileLoading);

    bool freeWhileSaving = false;
    // contents() asks the installed effect for its state, and the rack must accept a block from
    // another thread at that moment. The chain on channel 4 supplies the audible change that
    // proves it.
    effect->onGetState = [&] { freeWhileSaving = processesFreely(); };
    const auto saved = rack.contents();
    EXPECT_TRUE(freeWhileSaving);
    EXPECT_EQ(saved.hosted.at({ 2, 2 })[0].state.toString(), "fake");
}
