/*
 * Calls the slot and stock-chain functions on one channel of a real rack and checks what the rack
 * then holds. Each test gets a new fixture, and so an empty prepared rack, while the hosted
 * effects are small classes made in the tests and handed over with installEffect, so no plug-in
 * file is opened. Errors come back as text, where an empty string means success.
 */
#include "processor/effect-loading.h"

#include "fake-effect.h"

#include <gtest/gtest.h>

#include <memory>

// The rack edits of the plug-in FX window: slot copies, bypass, the stock chain's settings,
// volume and meters, and which effects a slot takes.
namespace
{
constexpr double kRate = 44100.0;
constexpr int kTrack = 4;
constexpr int kPart = 1;

// Makes sound without hearing any: an output bus and no input bus.
class FakeGenerator final : public PlainTestProcessor<juce::AudioPluginInstance>
{
public:
    FakeGenerator()
        : PlainTestProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void fillInPluginDescription(juce::PluginDescription& description) const override
    {
        description = FakeEffect::describe("Fake Generator");
    }
    const juce::String getName() const override { return "Fake Generator"; }
    bool acceptsMidi() const override { return false; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
};

struct LoadingFixture : ::testing::Test
{
    LoadingFixture() { rack.prepare(512, kRate); }

    // Gives back a weak pointer, so a test can look at the effect without becoming one of its
    // owners; the slot copy it is taken from is gone when the function returns.
    std::weak_ptr<juce::AudioPluginInstance> install(int slot, std::unique_ptr<juce::AudioPluginInstance> effect)
    {
        EXPECT_EQ(rack.installEffect(kTrack, kPart, (unsigned) slot, FakeEffect::describe(), std::move(effect), {}), "");
        return copyHostedSlot(rack, kTrack, kPart, slot).instance;
    }

    DelaySettings appliedDelay()
    {
        // Copies the delay settings out of the callback, so the tests compare what the chain runs
        // with and not the values passed in. A channel whose chain cannot be read fails the
        // expectation.
        DelaySettings applied;
        EXPECT_TRUE(rack.readStockChain(kTrack, kPart, [&](const MixFx& chain) { applied = chain.delaySettings(); }));
        return applied;
    }

    PluginFxRack rack;
};
} // namespace

TEST_F(LoadingFixture, aSlotCopySharesTheRunningEffectAndHoldsItsIndexToTheFourSlots)
{
    EXPECT_FALSE(copyHostedSlot(rack, kTrack, kPart, 0).saved.isUsed());
    const auto first = install(0, std::make_unique<FakeEffect>(2));
    const auto last = install(3, std::make_unique<FakeEffect>(2));

    const HostedEffectSlot copy = copyHostedSlot(rack, kTrack, kPart, 0);
    EXPECT_EQ(copy.instance, first.lock());
    EXPECT_EQ(copy.saved.plugin.name, "Fake Effect");
    // An index outside 0..3 is moved to the nearest slot: -1 reads slot 0 and 9 reads slot 3.
    EXPECT_EQ(copyHostedSlot(rack, kTrack, kPart, -1).instance, first.lock());
    EXPECT_EQ(copyHostedSlot(rack, kTrack, kPart, 9).instance, last.lock());
    EXPECT_EQ(copyHostedSlot(rack, kTrack, kPart + 1, 0).instance, nullptr);
}

TEST_F(LoadingFixture, aLaterEffectReplacesTheFirstWhichGoesWithItsLastOwner)
{
    const auto first = install(1, std::make_unique<FakeEffect>(2));
    const auto second = install(1, std::make_unique<FakeEffect>(2));
    // Nothing but the slot owned the first effect, so installing the second into slot 1 has
    // already destroyed it.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(copyHostedSlot(rack, kTrack, kPart, 1).instance, second.lock());

    // An open editor window keeps its effect alive after the slot lets it go.
    auto held = second.lock();
    rack.removeEffect(kTrack, kPart, 1);
    EXPECT_FALSE(second.expired());
    held.reset();
    EXPECT_TRUE(second.expired());
}

TEST_F(LoadingFixture, theBypassOfASlotSwitchesBackAndForthAndOtherIndexesChangeNothing)
{
    install(2, std::make_unique<FakeEffect>(2));
    toggleEffectBypass(rack, kTrack, kPart, 2);
    EXPECT_TRUE(rack.slotContents(kTrack, kPart, 2).bypass);
    EXPECT_FALSE(rack.hasActiveFx(kTrack, kPart));
    for (const int outside : { -1, 4 })
        toggleEffectBypass(rack, kTrack, kPart, outside);
    EXPECT_TRUE(rack.slotContents(kTrack, kPart, 2).bypass);
    toggleEffectBypass(rack, kTrack, kPart, 2);
    EXPECT_FALSE(rack.slotContents(kTrack, kPart, 2).bypass);
    EXPECT_TRUE(rack.hasActiveFx(kTrack, kPart));
}

TEST_F(LoadingFixture, aSlotTakesOnlyEffectsThatHearAndMakeAudioAndAMonoOneRunsMono)
{
    // The cast turns -1 into 4294967295, far above the last index 3, so a negative index is turned
    // down like one that is too high.
    EXPECT_EQ(rack.loadEffectIntoSlot(kTrack, kPart, (unsigned) -1, FakeEffect::describe(), {}),
              "Each channel has four effect slots.");
    // The generator has no input bus, and its refusal must leave slot 0 unused.
    EXPECT_EQ(rack.installEffect(kTrack, kPart, 0, FakeEffect::describe("Fake Generator"),
                                 std::make_unique<FakeGenerator>(), {}),
              "The effect must accept and produce audio.");
    EXPECT_FALSE(rack.slotContents(kTrack, kPart, 0).isUsed());

    const auto mono = install(0, std::make_unique<FakeEffect>(1));
    // FakeEffect turns down a layout with other channel counts than its own, so the mono effect
    // has to keep one channel in and one out.
    EXPECT_EQ(mono.lock()->getMainBusNumInputChannels(), 1);
    EXPECT_EQ(mono.lock()->getMainBusNumOutputChannels(), 1);
}

TEST_F(LoadingFixture, stockSettingsAreStoredWithTheirVolumeHeldAndCutsSnappedToTheirRanges)
{
    // The volume is held to -24..12 dB: 30 is stored as 12, -40 as -24, and -3.5 lies inside and
    // stays.
    const struct
    {
        float volumeDb, storedDb;
    } volumes[] = { { 30.0f, 12.0f }, { -40.0f, -24.0f }, { -3.5f, -3.5f } };
    for (const auto& row : volumes)
    {
        storeStockFx(rack, kTrack, kPart, stockChainDefaults(), row.volumeDb);
        EXPECT_EQ(rack.stockVolumeDb(kTrack, kPart), row.storedDb) << row.volumeDb;
    }

    // A low cut of 10 goes up to 20 but -5 becomes 0, so 0 remains a value of its own below the
    // range of 20 to 2000. The high cut is held to 1000..20000: 500 gives 1000 and 19999.5 gives
    // 20000.
    const struct
    {
        float lowCut, highCut, appliedLow, appliedHigh;
    } cuts[] = {
        { 10.0f, 19999.5f, 20.0f, 20000.0f },
        { -5.0f, 500.0f, 0.0f, 1000.0f },
        { 2500.0f, 12000.0f, 2000.0f, 12000.0f },
    };
    for (const auto& row : cuts)
    {
        StemFxParams params = stockChainDefaults();
        params.delayLowCut = row.lowCut;
        params.delayHighCut = row.highCut;
        storeStockFx(rack, kTrack, kPart, params, 0.0f);
        EXPECT_EQ(appliedDelay().lowCutHz, row.appliedLow) << row.lowCut;
        EXPECT_EQ(appliedDelay().highCutHz, row.appliedHigh) << row.highCut;
    }
}

TEST_F(LoadingFixture, theFirstStoreOfAChannelRunsTheStagesItsSettingsSwitchOn)
{
    // No chain exists yet, so this store has to both make one and hand it the settings; a chain
    // made with its defaults alone would keep the compressor bypassed.
    StemFxParams params = stockChainDefaults();
    params.compBypass = false;
    params.delayBypass = false;
    storeStockFx(rack, kTrack, kPart, params, 0.0f);
    EXPECT_TRUE(rack.hasActiveFx(kTrack, kPart));
    EXPECT_FALSE(rack.stockParams(kTrack, kPart).compBypass);
    EXPECT_FALSE(appliedDelay().bypass);
}

TEST_F(LoadingFixture, theStockEditorChangesSettingsAndVolumeOneAtATime)
{
    storeStockVolume(rack, kTrack, kPart, -6.0f);
    EXPECT_EQ(rack.stockVolumeDb(kTrack, kPart), -6.0f);
    EXPECT_TRUE(rack.stockParams(kTrack, kPart).compBypass);

    StemFxParams params = stockChainDefaults();
    params.compBypass = false;
    params.compRatio = 6.0f;
    storeStockSettings(rack, kTrack, kPart, params);
    // Storing settings must not reset the volume, nor the later volume store the ratio, because
    // both belong to the same channel.
    EXPECT_EQ(rack.stockVolumeDb(kTrack, kPart), -6.0f);
    EXPECT_EQ(rack.stockParams(kTrack, kPart).compRatio, 6.0f);

    storeStockVolume(rack, kTrack, kPart, 3.0f);
    EXPECT_EQ(rack.stockParams(kTrack, kPart).compRatio, 6.0f);
    EXPECT_EQ(rack.stockVolumeDb(kTrack, kPart), 3.0f);
}

TEST_F(LoadingFixture, aChannelWithoutAChainShowsRestingMetersAndAChainItsOwn)
{
    EXPECT_EQ(rack.stockVolumeDb(kTrack, kPart), 0.0f);
    const auto comp = stockCompMeters(rack, kTrack, kPart);
    EXPECT_EQ(comp.historyCount, 0);
    EXPECT_EQ(comp.inputDb, -100.0f);
    EXPECT_EQ(stockLimiterMeters(rack, kTrack, kPart).historyCount, 0);
    EXPECT_EQ(stockLimiterMeters(rack, kTrack, kPart).ceilingDb, -1.0f);
    EXPECT_EQ(stockDelayMeters(rack, kTrack, kPart).delayMs, 375.0f);
    EXPECT_EQ(stockDelayMeters(rack, kTrack, kPart).bpm, 140.0f);
    EXPECT_EQ(stockReverbMeters(rack, kTrack, kPart).decaySec, 1.6f);

    StemFxParams params = stockChainDefaults();
    params.limitCeil = -3.0f;
    params.limitBypass = false;
    storeStockFx(rack, kTrack, kPart, params, 0.0f);
    // The history now has 96 entries although no audio has been processed, and the ceiling is the
    // stored -3 and no longer the resting -1.
    EXPECT_EQ(stockCompMeters(rack, kTrack, kPart).historyCount, 96);
    EXPECT_EQ(stockLimiterMeters(rack, kTrack, kPart).ceilingDb, -3.0f);
}
