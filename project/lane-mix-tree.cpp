/*
 * Moves lane volumes and mutes between a plain struct and two value trees. Both directions find
 * their place by the id and layer stored on each child, not by its position, so the order of
 * children does not matter. Children without a valid index are skipped, and writing adds no new
 * ones.
 */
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

// The upper bound passed on is one past the last valid index, so a number that is too large is
// rejected instead of landing on the last track: with eight tracks 7 is kept and 8 gives noIndex.
int indexOf(const juce::ValueTree& tree, const juce::Identifier& key, int count)
{
    const int index = treevalues::heldWhole(tree, key, noIndex, noIndex, count);
    return index < count ? index : noIndex;
}

int trackOf(const juce::ValueTree& stem) { return indexOf(stem, idKey, kTrackCount); }
int partOf(const juce::ValueTree& layer) { return indexOf(layer, layerKey, kLanePartCount); }
} // namespace

void writeLaneMix(juce::ValueTree& stemMixFx, juce::ValueTree& partMixFx, const LaneMix& mix)
{
    // A ValueTree copy refers to the same shared data, so setting properties on the loop variable
    // changes the caller's tree.
    for (auto stem : stemMixFx)
        if (const int track = trackOf(stem); track != noIndex)
        {
            stem.setProperty(gainKey, treevalues::storable(mix.stemGainDb[track], 0.0), nullptr);
            stem.setProperty(mutedKey, mix.trackMuted[track], nullptr);
        }
    for (auto layer : partMixFx)
        if (const int part = partOf(layer); part != noIndex)
            for (auto stem : layer)
                if (const int track = trackOf(stem); track != noIndex)
                    stem.setProperty(partMutedKey, mix.partMuted[track][part], nullptr);
}

LaneMix readLaneMix(const juce::ValueTree& stemMixFx, const juce::ValueTree& partMixFx)
{
    LaneMix mix;
    for (const auto& stem : stemMixFx)
        if (const int track = trackOf(stem); track != noIndex)
        {
            mix.stemGainDb[track] = treevalues::heldFloat(stem, gainKey, 0.0f, lowestGainDb, highestGainDb);
            mix.trackMuted[track] = treevalues::flag(stem, mutedKey, false);
        }
    for (const auto& layer : partMixFx)
        if (const int part = partOf(layer); part != noIndex)
            for (const auto& stem : layer)
                if (const int track = trackOf(stem); track != noIndex)
                    mix.partMuted[track][part] = treevalues::flag(stem, partMutedKey, false);
    return mix;
}
