#pragma once

#include "fx/stem-fx-params.h"

#include <juce_core/juce_core.h>

#include <array>
#include <compare>
#include <map>
#include <vector>

// The effect rack as it is saved: per effect channel up to four hosted plug-in effects and
// one stock insert chain. The live rack keeps one of these records per slot beside the
// plug-in instance, so that a slot whose plug-in cannot be loaded here keeps everything it
// was saved with and is saved again unchanged.

/** An effect channel: (track 0..7, part 0..7) a part's bus, (track 0..7, -1) a track's stem
    bus, (100 + n, -1) vocal slot n, (-1, -1) the master bus. */
struct EffectChannelKey
{
    int track = 0;
    int part = 0;

    auto operator<=>(const EffectChannelKey&) const = default;
};

inline constexpr int effectSlotsPerChannel = 4;

/** What names a plug-in, as its description holds it: enough to find it among the plug-ins
    scanned on this computer. */
struct PluginIdentity
{
    juce::String name;
    juce::String format;
    juce::String identifier; // the plug-in's file or format-specific identifier
    int uniqueId = 0;
    int deprecatedUid = 0;
    bool isInstrument = false;

    /** Format, identifier and both ids agree; the name may differ between versions. */
    bool isSamePlugin(const PluginIdentity& other) const;
};

/** The plug-ins scanned on this computer. */
using PluginCatalogue = std::vector<PluginIdentity>;

bool catalogueHolds(const PluginCatalogue& catalogue, const PluginIdentity& plugin);

/** Why a saved effect is not running when its plug-in is not among the scanned ones. */
inline constexpr const char* pluginNotInstalledMessage = "This plug-in is not installed on this computer.";

/** One parameter of a hosted effect as the host last set it. */
struct SavedEffectParameter
{
    juce::String id; // the plug-in's own parameter id; empty when it gives none
    int index = 0;
    float value = 0.0f; // normalised, 0..1
};

/** One hosted effect slot as it is saved. */
struct SavedEffectSlot
{
    /** The plug-in description as the framework writes it (a "PLUGIN" element), kept as text
        so that it is saved again exactly as it was read. */
    juce::String descriptionXml;
    PluginIdentity plugin;
    juce::MemoryBlock state;
    /** Restored after the state: a plug-in's state leaves out values the host set but the
        plug-in has not processed yet, and some plug-ins keep no state beyond their parameters. */
    std::vector<SavedEffectParameter> parameters;
    bool bypass = false;
    /** Why the effect is not running; empty while it runs or waits to be loaded. */
    juce::String message;

    /** A slot counts as used when its description names a plug-in, loaded or not. */
    bool isUsed() const { return plugin.name.isNotEmpty(); }
};

using SavedEffectChannel = std::array<SavedEffectSlot, effectSlotsPerChannel>;

/** One stock insert chain as it is saved: its settings and its volume in dB. */
struct StockChainSettings
{
    StemFxParams params;
    float volumeDb = 0.0f;
};

/** A stock chain's starting point: the channel defaults with every stage bypassed (the three
    flat equaliser bands included) and no limiter look-ahead. */
StemFxParams stockChainDefaults();

StockChainSettings defaultStockChain();

struct EffectRackContents
{
    std::map<EffectChannelKey, SavedEffectChannel> hosted;
    std::map<EffectChannelKey, StockChainSettings> stock;
};

/** An export plays every effect that is not bypassed: "<name>: <message>" of the first such
    slot (in channel and slot order) that cannot run; empty when all of them can. */
juce::String firstUnplayableEffect(const EffectRackContents& rack);
