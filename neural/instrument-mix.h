#pragma once

#include "neural/neural-result.h"

#include <juce_core/juce_core.h>

#include <vector>

// The edits of a neural take's parts (levels, mutes, replacement sounds), kept beside the
// take as instrument-mix.json so that a reload of the take plays them again.
namespace instrumentmix
{
inline constexpr const char* kFileName = "instrument-mix.json";

/** One object per part id (its "db", "mute", "replacement", "instrument", "pluginXml" and
    "pluginState"), then "groups" with each track's "db" and "mute" by decimal track index.
    A later part with the same id replaces the earlier one; the last part of a track gives
    its group values. No parts give {"groups": {}}. */
juce::var writeInstrumentMix(const std::vector<InstrumentPart>& parts);

/** Replaces the take folder's instrument-mix.json whole (a reader sees the old file or the
    new one). False, with the old file kept, when it could not be written. */
bool saveInstrumentMix(const juce::File& takeFolder, const juce::var& mix);
} // namespace instrumentmix
