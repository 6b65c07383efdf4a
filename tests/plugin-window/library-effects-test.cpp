#include "plugin-window/library-effects.h"

#include <gtest/gtest.h>

// A discovery thread as the FX window sees it: one pass per start, held open by the test.
namespace
{
struct HeldLibrary : juce::Thread
{
    HeldLibrary()
        : juce::Thread("Effect discovery")
    {
    }
    ~HeldLibrary() override
    {
        // The signal has to come first: run() waits on this event without a limit and does not
        // look at the exit request, so stopping alone would wait forever.
        release.signal();
        stopThread(-1);
    }

    void run() override
    {
        passesForced.push_back(forceRescan);
        release.wait(-1);
    }

    juce::Array<juce::PluginDescription> getDescriptions() const
    {
        const juce::ScopedLock hold(lock);
        return found;
    }

    juce::CriticalSection lock;
    juce::Array<juce::PluginDescription> found;
    juce::String status;
    bool forceRescan = false;
    std::vector<bool> passesForced;
    juce::WaitableEvent release;
};
} // namespace

TEST(LibraryEffects, theWindowSeesTheLibrarysEffectsStatusAndPassesAndStartsOnlyOneAtATime)
{
    HeldLibrary library;
    juce::PluginDescription echo;
    echo.name = "Echo";
    library.found.add(echo);
    library.status = "1 installed effects";
    LibraryEffects<HeldLibrary> effects(library);

    EXPECT_EQ(effects.installedEffects().size(), 1);
    EXPECT_EQ(effects.installedEffects()[0].name, "Echo");
    EXPECT_EQ(effects.status(), "1 installed effects");
    EXPECT_FALSE(effects.isScanning());

    effects.startScan(true);
    EXPECT_TRUE(effects.isScanning());
    effects.startScan(false);
    // Still true, so the second request was dropped and did not overwrite the running pass's flag.
    EXPECT_TRUE(library.forceRescan);

    library.release.signal();
    // Joins the thread, after which passesForced can be read without the lock.
    library.stopThread(-1);
    EXPECT_FALSE(effects.isScanning());
    EXPECT_EQ(library.passesForced, std::vector<bool>({ true }));
}
