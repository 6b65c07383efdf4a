// Project trees as XML, through the studio's one XML reader: the song with its effect rack,
// loose effect racks and stock chains, read at the root and at every tree below it, and
// written again.
#include "common/guarded-xml.h"
#include "common/text-decoding.h"
#include "project/arrangement-tree.h"
#include "project/plugin-fx-tree.h"
#include "project/stock-fx-chain-tree.h"
#include "support/fuzz-files.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::workFolder("project-trees");
    const auto xml = guardedxml::parse(textdecoding::decode(data, size));
    if (xml == nullptr)
        return 0;
    const PluginCatalogue installed { { "Space Echo", "VST3", "/usr/lib/vst3/Space Echo.vst3", 1, 2, false } };

    std::vector<juce::ValueTree> trees { juce::ValueTree::fromXml(*xml) };
    for (size_t i = 0; i < trees.size(); ++i)
    {
        // A copy: adding to the list may move the tree it holds.
        const juce::ValueTree parent = trees[i];
        for (const auto& child : parent)
            trees.push_back(child);
    }
    for (const auto& tree : trees)
    {
        if (const auto document = readArrangement(tree, installed))
            juce::ignoreUnused(writeArrangement(document->song, document->rack).toXmlString());
        juce::ignoreUnused(writePluginFx(readPluginFx(tree, installed)).toXmlString());
        juce::ignoreUnused(writeStockFxChain(readStockFxChain(tree)).toXmlString());
    }
    return 0;
}
