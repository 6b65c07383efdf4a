#include "project/lane-mix-tree.h"

#include "project/tree-values.h"

namespace
{
const juce::Identifier idKey { "id" };
const juce::Identifier layerKey { "layer" };
const juce::Identifier gainKey { "gainDb" };
const juce::Identifier mutedKey { "muted" };
const juce::Identifier partMutedKey { "partMuted" };

constexpr float lowestGainDb = -24.0f;
constexpr float highestGainDb = 12.0f;
constexpr int noIndex = -1;

int indexOf(const juce::ValueTree& tree, const juce::Identifier& key)
{
    return treevalues::heldWhole(tree, key, noIndex, noIndex, kTrackCount);
}

bool isIndex(int index)
{
    return index >= 0 && index < kTrackCount;
}
} // namespace

void writeLaneMix(juce::ValueTree& stemMixFx, juce::ValueTree& partMixFx, const LaneMix& mix)
{
    for (auto stem : stemMixFx)
        if (const int track = indexOf(stem, idKey); isIndex(track))
        {
            stem.setProperty(gainKey, treevalues::storable(mix.stemGainDb[track], 0.0), nullptr);
            stem.setProperty(mutedKey, mix.trackMuted[track], nullptr);
        }
    for (auto layer : partMixFx)
        if (const int part = indexOf(layer, layerKey); isIndex(part))
            for (auto stem : layer)
                if (const int track = indexOf(stem, idKey); isIndex(track))
                    stem.setProperty(partMutedKey, mix.partMuted[track][part], nullptr);
}

LaneMix readLaneMix(const juce::ValueTree& stemMixFx, const juce::ValueTree& partMixFx)
{
    LaneMix mix;
    for (const auto& stem : stemMixFx)
        if (const int track = indexOf(stem, idKey); isIndex(track))
        {
            mix.stemGainDb[track] = treevalues::heldFloat(stem, gainKey, 0.0f, lowestGainDb, highestGainDb);
            mix.trackMuted[track] = treevalues::flag(stem, mutedKey, false);
        }
    for (const auto& layer : partMixFx)
        if (const int part = indexOf(layer, layerKey); isIndex(part))
            for (const auto& stem : layer)
                if (const int track = indexOf(stem, idKey); isIndex(track))
                    mix.partMuted[track][part] = treevalues::flag(stem, partMutedKey, false);
    return mix;
}
