#pragma once

#include "neural/neural-result.h"

#include <juce_core/juce_core.h>

#include <vector>

// The edits of a neural take's parts (levels, mutes, replacement sounds), kept beside the
// take as instrument-mix.json so that a reload of the take plays them again, and carried in
// saved projects and states.
namespace instrumentmix
{
inline constexpr const char* kFileName = "instrument-mix.json";
inline constexpr float kLowestDb = -24.0f;
inline constexpr float kHighestDb = 12.0f;

/** The key of the part at that index: its id, made unique with "@track.part" when an
    earlier part has the same id (several parts may come from the one stem "other"). */
juce::String keyOf(const std::vector<InstrumentPart>& parts, size_t index);

/** One object per part under its key (its "db", "mute", "replacement", "instrument",
    "pluginXml" and "pluginState"), then "groups" with each track's "db" and "mute" by
    decimal track index; the last part of a track gives its group values. A part without an
    id gets no entry. No parts give {"groups": {}}. */
juce::var writeInstrumentMix(const std::vector<InstrumentPart>& parts);

/** Replaces the take folder's instrument-mix.json whole (a reader sees the old file or the
    new one). False, with the old file kept, when it could not be written. */
bool saveInstrumentMix(const juce::File& takeFolder, const juce::var& mix);

/** The take folder's instrument-mix.json; void when it is missing or not an object. */
juce::var readInstrumentMix(const juce::File& takeFolder);

/** The settings object of the part at that index: under its own key, else under its id
    (files written before keys were unique), else under its track's stem name; void when
    none is there. */
juce::var entryFor(const juce::var& settings, const std::vector<InstrumentPart>& parts, size_t index);

/** The group settings of a track ("groups" under its decimal index); void when none. */
juce::var groupFor(const juce::var& settings, int track);
} // namespace instrumentmix

/** An entry's "db": 0 when missing or not a finite number, else held to -24..+12. */
float clampDb(const juce::var& entry);
