/*
 * Lets a plug-in window list and rescan effects by forwarding its calls to one InstrumentLibrary,
 * held by reference, which must outlive this adapter.
 */
#include "editor/mix-binding-discovery.h"

EffectLibraryDiscovery::EffectLibraryDiscovery(InstrumentLibrary& effectsLibrary)
    : library(effectsLibrary)
{
}

juce::Array<juce::PluginDescription> EffectLibraryDiscovery::installedEffects() const
{
    return library.getDescriptions();
}

bool EffectLibraryDiscovery::isScanning() const
{
    return library.isThreadRunning();
}

juce::String EffectLibraryDiscovery::status() const
{
    return library.getStatus();
}

void EffectLibraryDiscovery::startScan(bool probeEverything)
{
    library.startPass(probeEverything);
}

void rescanIdleLibraries(InstrumentLibrary& instruments, InstrumentLibrary& effects)
{
    // True asks for the full probe, the same flag that startScan passes through.
    instruments.startPass(true);
    effects.startPass(true);
}
