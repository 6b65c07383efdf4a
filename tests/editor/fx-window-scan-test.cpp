/*
 * Checks that rescanIdleLibraries starts a forced pass in an idle library and leaves a running one
 * alone. Each library scans on its own thread with a fake plug-in format that blocks in its
 * search, so the test decides when a pass is running and when it ends.
 */
#include "editor/mix-binding-discovery.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

// SCAN PLUGINS over two discovery threads whose passes the test holds open.
namespace
{
constexpr int kWaitMs = 20000;

/** One library's passes: each announces itself and then waits until the test releases it. */
struct HeldPasses
{
    // Resets itself after each wait, so every wait answers to a new pass. The release event below
    // is created with manual reset: once signalled it stays open, and later passes run straight
    // through.
    juce::WaitableEvent entered;
    juce::WaitableEvent release { true };
    InstrumentLibrary* library = nullptr;
    // Written by the scan thread without a lock, so it is read after that thread has exited.
    std::vector<bool> forced;
};

/** A plug-in format that finds nothing, only after the test lets its search go on. */
class HeldFormat final : public juce::AudioPluginFormat
{
public:
    explicit HeldFormat(HeldPasses& passesToHold) : passes(passesToHold) {}

    juce::String getName() const override { return "Held"; }
    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType(const juce::String&) override { return false; }
    juce::String getNameOfPluginFromIdentifier(const juce::String& identifier) override { return identifier; }
    bool pluginNeedsRescanning(const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist(const juce::PluginDescription&) override { return false; }
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath&, bool, bool) override
    {
        // Records whether the pass is forced before announcing it, then blocks without a time
        // limit until the test releases it.
        passes.forced.push_back(passes.library->forceRescan.load());
        passes.entered.signal();
        passes.release.wait(-1);
        return {};
    }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription&) const override { return false; }

private:
    void createPluginInstance(const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        callback(nullptr, "none");
    }

    HeldPasses& passes;
};

InstrumentLibrary::Setup heldSetup(const juce::String& name, HeldPasses& passes)
{
    InstrumentLibrary::Setup setup;
    setup.folder = sandbox::freshFolder(name);
    setup.service = setup.folder.getChildFile("service");
    setup.service.replaceWithText("#!/bin/sh\n");
    // Captures the passes by reference, so they must outlive the library that uses this setup.
    setup.makeFormats = [&passes] {
        InstrumentLibrary::Formats formats;
        formats.push_back(std::make_unique<HeldFormat>(passes));
        return formats;
    };
    setup.searchPath = [](juce::AudioPluginFormat&) { return juce::FileSearchPath(); };
    return setup;
}
} // namespace

TEST(ScanPlugins, leavesRunningPassesAloneAndForcesAFullPassOnlyOfAnIdleLibrary)
{
    // Declared before the libraries, so they are destroyed after them.
    HeldPasses instrumentPasses, effectPasses;
    InstrumentLibrary instruments(false, heldSetup("instruments", instrumentPasses));
    InstrumentLibrary effects(true, heldSetup("effects", effectPasses));
    // Has to be set before a pass starts, because the format reads its library's flag from there.
    instrumentPasses.library = &instruments;
    effectPasses.library = &effects;

    ASSERT_TRUE(instruments.startPass(false));
    ASSERT_TRUE(effects.startPass(false));
    ASSERT_TRUE(instrumentPasses.entered.wait(kWaitMs));
    ASSERT_TRUE(effectPasses.entered.wait(kWaitMs));

    rescanIdleLibraries(instruments, effects);
    EXPECT_FALSE(instruments.forceRescan.load());
    EXPECT_FALSE(effects.forceRescan.load());

    effectPasses.release.signal();
    ASSERT_TRUE(effects.waitForThreadToExit(kWaitMs));
    // Now the effects library is idle and the instruments are still held, so one call meets both
    // cases.
    rescanIdleLibraries(instruments, effects);
    ASSERT_TRUE(effectPasses.entered.wait(kWaitMs));
    EXPECT_FALSE(instruments.forceRescan.load());

    instrumentPasses.release.signal();
    ASSERT_TRUE(instruments.waitForThreadToExit(kWaitMs));
    ASSERT_TRUE(effects.waitForThreadToExit(kWaitMs));
    EXPECT_EQ(instrumentPasses.forced, std::vector<bool> { false });
    // The effects ran twice, the second time forced. The instruments ran once, unforced.
    EXPECT_EQ(effectPasses.forced, (std::vector<bool> { false, true }));
}
