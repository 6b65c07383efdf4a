/*
 * Edits and reads one channel of the effect rack for its window. Each function passes straight
 * through to the rack and keeps nothing itself. The settings and volume editors meet in
 * storeStockFx, and the four meter readers share one template that differs only in its resting
 * value and read function.
 */
#include "processor/effect-loading.h"

#include <algorithm>

namespace
{
template <typename Snapshot>
Snapshot readStockMeters(const PluginFxRack& rack, int track, int part, Snapshot resting,
                         Snapshot (*read)(const MixFx&))
{
    Snapshot snapshot = resting;
    // The lambda writes to a local by reference, so it must run before this call returns; if it is
    // not run, the resting reading stands.
    rack.readStockChain(track, part, [&](const MixFx& chain) { snapshot = read(chain); });
    return snapshot;
}
} // namespace

HostedEffectSlot copyHostedSlot(const PluginFxRack& rack, int track, int part, int index)
{
    // An index out of range is pulled to the nearest slot, so -1 reads slot 0, while the bypass
    // switch ignores it.
    return rack.hostedSlot(track, part, (unsigned) std::clamp(index, 0, effectSlotsPerChannel - 1));
}

void toggleEffectBypass(PluginFxRack& rack, int track, int part, int index)
{
    if (index < 0 || index >= effectSlotsPerChannel)
        return;
    const auto slot = (unsigned) index;
    rack.setEffectBypassed(track, part, slot, !rack.slotContents(track, part, slot).bypass);
}

void storeStockFx(PluginFxRack& rack, int track, int part, const StemFxParams& params, float volumeDb)
{
    rack.setStockFx(track, part, params, volumeDb);
}

void storeStockSettings(PluginFxRack& rack, int track, int part, const StemFxParams& params)
{
    // The rack takes settings and volume together, so the half that did not change is read back
    // and stored again.
    storeStockFx(rack, track, part, params, rack.stockVolumeDb(track, part));
}

void storeStockVolume(PluginFxRack& rack, int track, int part, float volumeDb)
{
    storeStockFx(rack, track, part, rack.stockParams(track, part), volumeDb);
}

CompMeterSnapshot stockCompMeters(const PluginFxRack& rack, int track, int part)
{
    CompMeterSnapshot resting;
    // Set explicitly so that a channel without a chain reports an empty history.
    resting.historyCount = 0;
    return readStockMeters(rack, track, part, resting, compMeterSnapshot);
}

DelayMeterSnapshot stockDelayMeters(const PluginFxRack& rack, int track, int part)
{
    return readStockMeters(rack, track, part, DelayMeterSnapshot {}, delayMeterSnapshot);
}

ReverbMeterSnapshot stockReverbMeters(const PluginFxRack& rack, int track, int part)
{
    return readStockMeters(rack, track, part, ReverbMeterSnapshot {}, reverbMeterSnapshot);
}

LimiterMeterSnapshot stockLimiterMeters(const PluginFxRack& rack, int track, int part)
{
    LimiterMeterSnapshot resting;
    resting.historyCount = 0;
    return readStockMeters(rack, track, part, resting, limiterMeterSnapshot);
}
