#pragma once

#include "fx/eq-settings.h"
#include "fx/fx-settings.h"

#include <juce_core/juce_core.h>

// Preset words of the stage menus turned into complete settings records. A name that matches
// nothing gives the stage's default record.

ParametricEqState eqPresetFromName(const juce::String& name);
DelaySettings delayPresetFromName(const juce::String& name);
ReverbSettings reverbPresetFromName(const juce::String& name);
LimiterSettings limiterPresetFromName(const juce::String& name);
