// Mix settings as XML, through the studio's one XML reader: stem effect and equaliser trees,
// hand-made or from an older studio, read at the root and at every child.
#include "common/guarded-xml.h"
#include "common/text-decoding.h"
#include "project/mix-fx-trees.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::workFolder("mix-trees");
    const auto xml = guardedxml::parse(textdecoding::decode(data, size));
    if (xml == nullptr)
        return 0;
    const auto tree = juce::ValueTree::fromXml(*xml);
    StemFxParams params[stemChannelCount];
    ParametricEqState eq;
    readStemMixFx(params, tree);
    readEqTree(eq, tree);
    for (const auto& child : tree)
    {
        readStemMixFx(params, child);
        readEqTree(eq, child);
    }
    return 0;
}
