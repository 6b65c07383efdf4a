#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the plug-in FX window needs of the studio's effect discovery: the effects found so
    far, whether a discovery pass runs, its status line and a way to start one. Used on the
    message thread only. */
class EffectDiscovery
{
public:
    virtual ~EffectDiscovery() = default;

    /** A copy of the installed effects found so far, in discovery order. */
    virtual juce::Array<juce::PluginDescription> installedEffects() const = 0;

    virtual bool isScanning() const = 0;

    /** One line on the installed and unavailable effects, or on the pass that runs. */
    virtual juce::String status() const = 0;

    /** Starts a pass when none runs; `probeEverything` probes unchanged plug-ins again. */
    virtual void startScan(bool probeEverything) = 0;
};
