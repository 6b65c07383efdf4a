#pragma once

#include "plugins/instrument-library.h"
#include "plugin-window/effect-discovery.h"

/** The plug-in FX window's view of the window's effect discovery thread. */
class EffectLibraryDiscovery final : public EffectDiscovery
{
public:
    explicit EffectLibraryDiscovery(InstrumentLibrary& effectsLibrary);

    juce::Array<juce::PluginDescription> installedEffects() const override;
    bool isScanning() const override;
    juce::String status() const override;
    void startScan(bool probeEverything) override;

private:
    InstrumentLibrary& library;
};

/** SCAN PLUGINS: each library whose discovery thread is idle, instruments first, starts a pass
    that probes every plug-in again; a pass that runs is left alone. */
void rescanIdleLibraries(InstrumentLibrary& instruments, InstrumentLibrary& effects);
