#pragma once

#include "fx/fx-settings.h"
#include "mixui/panel-parameter-writes.h"

#include <juce_core/juce_core.h>

#include <vector>

// The master mix panel's tables: its sheet heights and titles, the items of its preset boxes
// and the parameter values each preset writes.
namespace masterfx
{
/** The sheet's height for a page at a panel height. */
int sheetHeight(int slot, int panelHeight);

/** "MASTER EQ", "MASTER COMPRESSOR", ... for pages 0..4; empty for any other page. */
juce::String pageTitle(int slot);

/** Preset boxes: "PRESETS" (the resting item) first, then the preset names. */
juce::StringArray limiterPresetItems();
juce::StringArray delayPresetItems();
juce::StringArray reverbPresetItems();

/** The master parameters a preset writes, in the order they are written. Every preset writes
    the stage's bypass too, so choosing one switches the stage back on. */
std::vector<panelparameters::ParameterWrite> limiterPresetWrites(const LimiterSettings& settings);
std::vector<panelparameters::ParameterWrite> delayPresetWrites(const DelaySettings& settings);
std::vector<panelparameters::ParameterWrite> reverbPresetWrites(const ReverbSettings& settings);
} // namespace masterfx
