/*
 * Loads real plug-ins into rack slots and judges them by the audio that comes out, the fields a
 * slot reports and the error texts. Saving goes from the rack's contents through writePluginFx to
 * a tree; restoring goes from the tree through readPluginFx, which needs a catalogue of installed
 * plug-ins, to restore. Several tests compare a rack with a second one restored from its tree, and
 * an empty catalogue plays the part of a machine that lacks the plug-in. A part of -1 is as valid
 * here as 0 or 1.
 */
#include "processor/plugin-fx-rack.h"

#include "project/plugin-fx-tree.h"
#include "support/test-effects.h"
#include "support/unreadable-lv2-bundle.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

// Real plug-ins in the rack's slots: the test bench's VST3 effects and an LV2 effect that
// Debian installs.
namespace
{
constexpr double kRate = 44100.0;
using testeffects::gainEffect;
using testeffects::latencyProbe;
using testeffects::mdaDegrade;
using testeffects::mdaStereo;

// The state a host gets from the gain effect set to this gain.
juce::MemoryBlock gainState(float gain)
{
    // The state is taken from a hosted instance, since a VST3 host wraps the effect's own four
    // bytes in a format of its own. A failed load is recorded as a test failure and gives an empty
    // block.
    juce::VST3PluginFormat format;
    juce::String error;
    auto effect = format.createInstanceFromDescription(gainEffect(), kRate, 512, error);
    EXPECT_NE(effect, nullptr) << error;
    juce::MemoryBlock state;
    if (effect == nullptr)
        return state;
    // Hosts set parameters on a scale of 0..1, so a gain of 0.25 is sent as 0.125.
    auto* parameter = effect->getParameters()[0];
    parameter->setValueNotifyingHost(gain / 2.0f); // the parameter spans 0..2
    effect->getStateInformation(state);
    return state;
}

// Plays one block of constant level and reads one sample of it, so with the gain effect the result
// is the input times the gain: 0.8 at a gain of 0.25 gives 0.2. The 256 frames also fit the
// smallest block size a rack is prepared for here.
float playedLevel(PluginFxRack& rack, int track, int part, float input = 0.8f)
{
    juce::AudioBuffer<float> buffer(2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), input, 256);
    rack.process(track, part, buffer);
    return buffer.getSample(1, 200);
}

// The catalogue holds a single plug-in, identified from the XML of its description; the
// dereference needs a description that yields an identity.
PluginCatalogue catalogueOf(const juce::PluginDescription& description)
{
    return { *pluginIdentityOf(description.createXml()->toString()) };
}

juce::AudioProcessorParameter* parameterNamed(PluginFxRack& rack, int track, int part, const juce::String& name)
{
    // Looks in slot 0 only. The parameter belongs to the effect, which the rack's slot keeps alive
    // after this copy of the slot is gone.
    const auto slot = rack.hostedSlot(track, part, 0);
    if (slot.instance == nullptr)
        return nullptr;
    for (auto* parameter : slot.instance->getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    return nullptr;
}

// What a slot plays of a steady ramp, after the effect has settled.
std::vector<float> playedRamp(PluginFxRack& rack, int track, int part)
{
    // The blocks join into one continuous sine of 0.01 radians a sample, and only the left channel
    // of the last block, samples 1536 to 2047, is kept.
    std::vector<float> played;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int index = 0; index < 512; ++index)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample(channel, index, 0.9f * std::sin(0.01f * (float) (block * 512 + index)));
        rack.process(track, part, buffer);
        if (block == 3)
            played.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    return played;
}
} // namespace

TEST(HostedEffects, theTestBenchGainEffectPlaysInASlotAtTheGainItsStateHolds)
{
    const auto description = gainEffect();
    ASSERT_EQ(description.name, "Gain Test Effect");

    PluginFxRack rack;
    rack.prepare(512, kRate);
    EXPECT_EQ(rack.loadEffectIntoSlot(2, 0, 1, description, {}), "");
    EXPECT_TRUE(rack.hasActiveFx(2, 0));
    EXPECT_TRUE(rack.hasAnyActiveFx());
    // No state was given, so the gain is at its default 0.5 and 0.8 plays as 0.4.
    EXPECT_NEAR(playedLevel(rack, 2, 0), 0.4f, 1.0e-6f);

    EXPECT_EQ(rack.loadEffectIntoSlot(2, 0, 1, description, gainState(0.25f)), "");
    EXPECT_NEAR(playedLevel(rack, 2, 0), 0.2f, 1.0e-6f);
    const SavedEffectSlot slot = rack.slotContents(2, 0, 1);
    EXPECT_EQ(slot.plugin.name, "Gain Test Effect");
    EXPECT_FALSE(slot.bypass);
    EXPECT_TRUE(slot.message.isEmpty());
}

TEST(HostedEffects, aSavedRackComesBackThroughItsTreeWithStatesBypassesAndChains)
{
    const auto description = gainEffect();
    PluginFxRack rack;
    rack.prepare(512, kRate);
    ASSERT_EQ(rack.loadEffectIntoSlot(3, 1, 0, description, gainState(0.25f)), "");
    // This effect doubles the level and is bypassed below, but if it shared the first slot's path
    // unbypassed after a restore, the level would be 0.4 in place of 0.2.
    ASSERT_EQ(rack.loadEffectIntoSlot(3, 1, 2, description, gainState(2.0f)), "");
    rack.setEffectBypassed(3, 1, 2, true);
    rack.setStockFx(2, 0, stockChainDefaults(), -6.0f);

    const juce::ValueTree tree = writePluginFx(rack.contents());
    const auto xml = tree.createXml();
    ASSERT_NE(xml, nullptr);
    // Going through XML turns the tree's properties into text, so the reader has to convert them
    // back.
    const auto reread = juce::ValueTree::fromXml(*xml);

    PluginFxRack restored;
    restored.prepare(256, 48000.0);
    restored.restore(readPluginFx(reread, catalogueOf(description)));

    EXPECT_NEAR(playedLevel(restored, 3, 1), 0.2f, 1.0e-6f);
    EXPECT_FALSE(restored.slotContents(3, 1, 0).bypass);
    EXPECT_TRUE(restored.slotContents(3, 1, 2).bypass);
    EXPECT_FALSE(restored.slotContents(3, 1, 1).isUsed());
    EXPECT_TRUE(restored.hasActiveFx(2, 0));
    EXPECT_EQ(restored.contents().stock.at({ 2, 0 }).volumeDb, -6.0f);
    EXPECT_EQ(writePluginFx(restored.contents()).toXmlString(), tree.toXmlString());
}

TEST(HostedEffects, anEffectNotInstalledHereKeepsItsSavedFieldsAndFailsOnlyAnExportThatPlaysIt)
{
    const auto description = gainEffect();
    PluginFxRack rack;
    rack.prepare(512, kRate);
    ASSERT_EQ(rack.loadEffectIntoSlot(1, -1, 0, description, gainState(0.3f)), "");
    const juce::ValueTree tree = writePluginFx(rack.contents());

    PluginFxRack elsewhere;
    // With an empty catalogue nothing can be loaded, but the rack has to keep the saved fields, or
    // saving again would lose the effect and its state.
    elsewhere.restore(readPluginFx(tree, {}));
    const SavedEffectSlot slot = elsewhere.slotContents(1, -1, 0);
    EXPECT_EQ(slot.message, pluginNotInstalledMessage);
    EXPECT_FALSE(elsewhere.hasActiveFx(1, -1));
    EXPECT_EQ(writePluginFx(elsewhere.contents()).toXmlString(), tree.toXmlString());

    juce::String error;
    // An export cannot silently leave out an effect that should be heard, so the snapshot is null
    // and the error names the effect. Once bypassed, the effect is not needed and the snapshot
    // succeeds.
    EXPECT_EQ(elsewhere.snapshot(kRate, 512, error), nullptr);
    EXPECT_EQ(error, juce::String("Gain Test Effect: ") + pluginNotInstalledMessage);

    elsewhere.setEffectBypassed(1, -1, 0, true);
    error = {};
    EXPECT_NE(elsewhere.snapshot(kRate, 512, error), nullptr);
    EXPECT_TRUE(error.isEmpty());
}

TEST(HostedEffects, aSnapshotIsAnIndependentPreparedOfflineCopy)
{
    PluginFxRack rack;
    rack.prepare(512, kRate);
    ASSERT_EQ(rack.loadEffectIntoSlot(0, 0, 0, gainEffect(), gainState(0.25f)), "");

    juce::String error;
    // The copy has its own rate and block size and must own its effects too, which shows when it
    // still plays 0.2 after the original slot is emptied.
    auto copy = rack.snapshot(48000.0, 4096, error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->getBlockSize(), 4096);
    EXPECT_EQ(copy->getSampleRate(), 48000.0);

    rack.removeEffect(0, 0, 0);
    EXPECT_FALSE(rack.hasActiveFx(0, 0));
    EXPECT_NEAR(playedLevel(*copy, 0, 0), 0.2f, 1.0e-6f);
}

TEST(HostedEffects, ourOwnPluginIsRefusedEvenAsAnEffect)
{
    const auto description = latencyProbe();
    ASSERT_FALSE(description.name.isEmpty());
    juce::VST3PluginFormat format;
    juce::String error;
    // Creating the effect directly shows that it loads, so the refusal below comes from a rule of
    // the rack.
    EXPECT_NE(format.createInstanceFromDescription(description, kRate, 512, error), nullptr)
        << "a working effect in every other respect: " << error;

    PluginFxRack rack;
    EXPECT_EQ(rack.loadEffectIntoSlot(0, 0, 0, description, {}),
              "Choose an audio effect, not an instrument or VELTOR Tromz.");
    EXPECT_FALSE(rack.slotContents(0, 0, 0).isUsed());
}

TEST(HostedEffects, anInstalledLv2EffectRunsInASlotAndSurvivesASaveAndRestore)
{
    const auto description = mdaStereo();
    ASSERT_EQ(description.pluginFormatName, "LV2");
    ASSERT_FALSE(description.isInstrument);

    PluginFxRack rack;
    rack.prepare(512, kRate);
    ASSERT_EQ(rack.loadEffectIntoSlot(6, -1, 0, description, {}), "");
    EXPECT_TRUE(rack.hasActiveFx(6, -1));

    // A mono-compatible input comes out wider: left and right no longer agree.
    auto widens = [](PluginFxRack& target) {
        // The fixed seed gives both racks the same noise. Left and right go in equal, so a
        // difference above 0.01 comes from the effect. The 4096 frames are also more than the 512
        // the racks are prepared for.
        juce::Random random(7);
        juce::AudioBuffer<float> buffer(2, 4096);
        for (int index = 0; index < 4096; ++index)
        {
            const float value = random.nextFloat() - 0.5f;
            buffer.setSample(0, index, value);
            buffer.setSample(1, index, value);
        }
        target.process(6, -1, buffer);
        float difference = 0.0f;
        for (int index = 0; index < 4096; ++index)
        {
            EXPECT_TRUE(std::isfinite(buffer.getSample(0, index)));
            difference = std::max(difference, std::abs(buffer.getSample(0, index) - buffer.getSample(1, index)));
        }
        return difference > 0.01f;
    };
    EXPECT_TRUE(widens(rack));

    PluginFxRack restored;
    restored.prepare(512, kRate);
    restored.restore(readPluginFx(writePluginFx(rack.contents()), catalogueOf(description)));
    EXPECT_TRUE(restored.slotContents(6, -1, 0).message.isEmpty());
    EXPECT_TRUE(widens(restored));
}

TEST(HostedEffects, aMovedParameterOfEveryHostedEffectComesBackFromItsSavedTree)
{
    struct Case
    {
        juce::PluginDescription description;
        const char* parameterName;
        // On the host's scale of 0..1, so 0.3 for the gain effect means a gain of 0.6.
        float moved;
    };
    std::vector<Case> cases { { mdaDegrade(), "Quant", 0.118f } };
#ifdef VELTOR_TEST_GAIN_VST3
    cases.push_back({ gainEffect(), "Gain", 0.3f });
#endif
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description.name.toStdString());
        ASSERT_TRUE(row.description.name.isNotEmpty());
        PluginFxRack rack;
        rack.prepare(512, kRate);
        ASSERT_EQ(rack.loadEffectIntoSlot(0, -1, 0, row.description, {}), "");
        auto* parameter = parameterNamed(rack, 0, -1, row.parameterName);
        ASSERT_NE(parameter, nullptr);
        // Saved at once, before the effect has played a block with the moved value.
        parameter->setValueNotifyingHost(row.moved);
        const auto saved = writePluginFx(rack.contents());
        const auto heard = playedRamp(rack, 0, -1);

        PluginFxRack restored;
        restored.prepare(512, kRate);
        restored.restore(readPluginFx(saved, catalogueOf(row.description)));
        auto* restoredParameter = parameterNamed(restored, 0, -1, row.parameterName);
        ASSERT_NE(restoredParameter, nullptr);
        // Both the value and the sound are compared, since an effect could report the restored
        // parameter and still play with the old setting.
        EXPECT_NEAR(restoredParameter->getValue(), row.moved, 1.0e-4f);
        const auto replayed = playedRamp(restored, 0, -1);
        for (size_t index = 0; index < heard.size(); index += 37)
            EXPECT_NEAR(replayed[index], heard[index], 1.0e-5f) << index;
    }
}

TEST(HostedEffects, aSlotWaitingForItsPluginToBeDiscoveredLoadsAfterTheNextCompletePass)
{
    const auto description = mdaDegrade();
    ASSERT_TRUE(description.name.isNotEmpty());
    PluginFxRack rack;
    rack.prepare(512, kRate);
    ASSERT_EQ(rack.loadEffectIntoSlot(0, -1, 0, description, {}), "");
    parameterNamed(rack, 0, -1, "Quant")->setValueNotifyingHost(0.118f);
    const auto saved = writePluginFx(rack.contents());

    // Opened before any discovery pass had finished: the slot waits, unloaded.
    PluginFxRack opened;
    opened.prepare(512, kRate);
    opened.restore(readPluginFx(saved, {}));
    EXPECT_EQ(opened.slotContents(0, -1, 0).message, pluginNotInstalledMessage);
    // A pass that finds nothing loads nothing and leaves the slot waiting. The pass that finds the
    // plug-in loads it with its saved state, and a further one has nothing left to do.
    EXPECT_EQ(opened.loadNewlyInstalled({}), 0);
    EXPECT_FALSE(opened.hasActiveFx(0, -1));

    EXPECT_EQ(opened.loadNewlyInstalled(catalogueOf(description)), 1);
    EXPECT_TRUE(opened.hasActiveFx(0, -1));
    EXPECT_TRUE(opened.slotContents(0, -1, 0).message.isEmpty());
    EXPECT_NEAR(parameterNamed(opened, 0, -1, "Quant")->getValue(), 0.118f, 1.0e-4f);
    EXPECT_EQ(opened.loadNewlyInstalled(catalogueOf(description)), 0);
}

TEST(HostedEffects, anLv2EffectWhileAnInstalledBundleWouldStallTheHostNamesTheBundleAndLeavesTheSlot)
{
    const auto description = mdaDegrade();
    ASSERT_TRUE(description.name.isNotEmpty());
    // The effect asked for loads in the other tests. It is this other bundle that stops the load,
    // so the message has to give the bundle's folder.
    const UnreadableLv2Bundle hostile(UnreadableLv2Bundle::Kind::pipe);
    PluginFxRack rack;
    rack.prepare(512, kRate);
    const auto message = rack.loadEffectIntoSlot(0, -1, 0, description, {});
    EXPECT_TRUE(message.contains(hostile.folder.getFullPathName())) << message;
    EXPECT_FALSE(rack.hasActiveFx(0, -1));
    EXPECT_TRUE(rack.slotContents(0, -1, 0).descriptionXml.isEmpty());
}
