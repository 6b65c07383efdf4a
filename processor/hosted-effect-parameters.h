#pragma once

#include "fx/effect-rack-slots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Every parameter of a hosted effect as the host sees it now (message thread). */
std::vector<SavedEffectParameter> parametersOf(const juce::AudioPluginInstance& effect);

/** Sets the effect's parameters to saved values: each found by its id, or by its index when
    it was saved without one; values that no longer name a parameter, or that are not finite,
    are left out. Message thread. */
void applyParameters(juce::AudioPluginInstance& effect, const std::vector<SavedEffectParameter>& saved);
