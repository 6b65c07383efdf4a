/*
 * Saves and restores the effect settings and gains of the parts, one stem tree per part index. The
 * stem format comes from writeStemMixFx and readStemMixFx; this code adds the part index to each
 * tree and a gain to each of its stems. Either direction holds the bank's lock from start to
 * finish.
 */
#include "project/part-mix-tree.h"

#include "project/mix-fx-trees.h"
#include "project/tree-values.h"

namespace
{
const juce::Identifier partMixFxType { "PartMixFx" };
const juce::Identifier layerKey { "layer" };
const juce::Identifier idKey { "id" };
const juce::Identifier partGainKey { "partGainDb" };

constexpr float partGainLowDb = -24.0f;
constexpr float partGainHighDb = 12.0f;

// Marks an index the tree does not give; never a usable part or track.
constexpr int noIndex = -1;

bool isIndexWithin(int index, int count)
{
    return index >= 0 && index < count;
}
} // namespace

void writePartMixFx(juce::ValueTree& out, LayerFxBank& bank)
{
    const juce::ScopedLock scoped(bank.lock);
    out = juce::ValueTree(partMixFxType);
    for (int layer = 0; layer < fxLayerCount; ++layer)
    {
        juce::ValueTree stems;
        writeStemMixFx(stems, bank.banks[static_cast<size_t>(layer)].params.data());
        stems.setProperty(layerKey, layer, nullptr);
        for (int track = 0; track < stemChannelCount && track < stems.getNumChildren(); ++track)
        {
            juce::ValueTree stem = stems.getChild(track);
            stem.setProperty(partGainKey, treevalues::storable(bank.partGainDb[layer][track], 0.0), nullptr);
        }
        out.appendChild(stems, nullptr);
    }
}

void readPartMixFx(LayerFxBank& bank, const juce::ValueTree& tree)
{
    const juce::ScopedLock scoped(bank.lock);
    bank.resetToDefaults();
    for (const auto& stems : tree)
    {
        // The limits leave one value on each side of the usable range, -1 and fxLayerCount, so a
        // missing or oversized index is rejected below and not held to a real part.
        const int layer = treevalues::heldWhole(stems, layerKey, noIndex, noIndex, fxLayerCount);
        if (!isIndexWithin(layer, fxLayerCount))
            continue;
        StemFxBank& layerBank = bank.banks[static_cast<size_t>(layer)];
        readStemMixFx(layerBank.params.data(), stems);
        layerBank.publishParams();
        // Gains are read in a pass of their own, since readStemMixFx doesn't handle them; a stem
        // without one gets 0 dB.
        for (const auto& stem : stems)
        {
            const int track = treevalues::heldWhole(stem, idKey, noIndex, noIndex, stemChannelCount);
            if (isIndexWithin(track, stemChannelCount))
                bank.partGainDb[layer][track] = treevalues::heldFloat(stem, partGainKey, 0.0f, partGainLowDb, partGainHighDb);
        }
    }
    bank.reset();
}
