#pragma once

#include "fx/fx-meter-snapshots.h"
#include "processor/plugin-fx-rack.h"

// How the plug-in FX window edits one rack channel: its four effect slots and its stock chain.
// Everything runs on the message thread; the rack's lock is held only for look-ups and exchanges.

/** A copy of slot `index` (held to 0..3) of the channel; its running effect is shared. */
HostedEffectSlot copyHostedSlot(const PluginFxRack& rack, int track, int part, int index);

/** Switches the bypass of slot 0..3 of the channel; other indexes change nothing. */
void toggleEffectBypass(PluginFxRack& rack, int track, int part, int index);

/** Stores and applies a channel's stock settings and volume (held to -24..+12 dB), creating
    its chain when it has none. */
void storeStockFx(PluginFxRack& rack, int track, int part, const StemFxParams& params, float volumeDb);

/** The stock editor changed the settings: they are stored with the channel's current volume. */
void storeStockSettings(PluginFxRack& rack, int track, int part, const StemFxParams& params);

/** The stock editor changed the volume: it is stored with the channel's current settings. */
void storeStockVolume(PluginFxRack& rack, int track, int part, float volumeDb);

/** What the stock chain's meters read now; the resting readings when the channel has no chain. */
CompMeterSnapshot stockCompMeters(const PluginFxRack& rack, int track, int part);
DelayMeterSnapshot stockDelayMeters(const PluginFxRack& rack, int track, int part);
ReverbMeterSnapshot stockReverbMeters(const PluginFxRack& rack, int track, int part);
LimiterMeterSnapshot stockLimiterMeters(const PluginFxRack& rack, int track, int part);
