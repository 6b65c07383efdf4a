#pragma once

#include "plugin-window/effect-discovery.h"

/** The FX window's view of an effects discovery thread: a `juce::Thread` whose `found`
    descriptions and `status` line are guarded by its `lock`, and whose next pass probes every
    plug-in again while `forceRescan` is set. */
template <typename Library>
class LibraryEffects final : public EffectDiscovery
{
public:
    explicit LibraryEffects(Library& libraryToShow)
        : library(libraryToShow)
    {
    }

    juce::Array<juce::PluginDescription> installedEffects() const override { return library.getDescriptions(); }

    bool isScanning() const override { return library.isThreadRunning(); }

    juce::String status() const override
    {
        const juce::ScopedLock hold(library.lock);
        return library.status;
    }

    void startScan(bool probeEverything) override
    {
        if (library.isThreadRunning())
            return;
        library.forceRescan = probeEverything;
        library.startThread(juce::Thread::Priority::normal);
    }

private:
    Library& library;
};
