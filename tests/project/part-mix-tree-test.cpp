/*
 * Checks the tree that stores a gain and a set of stem effects for each track of each part. Banks
 * are written and read back through XML, or read from small hand-built trees holding a single
 * gain. Reading replaces the whole bank: whatever the tree does not name returns to its default.
 * Several tests therefore fill the bank with other values before reading, as a fresh bank could
 * not show that reset.
 */
#include "project/part-mix-tree.h"

#include "support/tree-xml.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
juce::ValueTree layerWithGain(const juce::var& layer, const juce::var& track, const juce::var& gain)
{
    juce::ValueTree stem("Stem");
    stem.setProperty("id", track, nullptr);
    stem.setProperty("partGainDb", gain, nullptr);
    juce::ValueTree stems("StemMixFx");
    // A void layer leaves the property out altogether, which is how a case asks for an unnamed
    // part.
    if (!layer.isVoid())
        stems.setProperty("layer", layer, nullptr);
    stems.appendChild(stem, nullptr);
    juce::ValueTree tree("PartMixFx");
    tree.appendChild(stems, nullptr);
    return tree;
}

void customise(LayerFxBank& bank)
{
    // The bank's lock is held while its settings change, and each layer publishes its parameters
    // after they are edited, so that the published values include the edits.
    const juce::ScopedLock scoped(bank.lock);
    for (auto& layer : bank.banks)
    {
        for (auto& params : layer.params)
        {
            params.enabled = true;
            params.compThresh = -30.0f;
        }
        layer.publishParams();
    }
    for (auto& gains : bank.partGainDb)
        std::fill(std::begin(gains), std::end(gains), 5.0f);
}
} // namespace

TEST(PartMixTree, APartGainRoundTripsAndTheOthersStayNeutral)
{
    LayerFxBank written;
    written.partGainDb[2][5] = -7.5f;
    written.banks[2].params[5].enabled = true;
    written.banks[2].params[5].reverb = 0.6f;
    // Derives the detailed values, reverbWet among them, from the knob set above; the check after
    // reading compares that derived value.
    stemFxFromKnobs(written.banks[2].params[5]);
    juce::ValueTree tree;
    writePartMixFx(tree, written);
    ASSERT_EQ(tree.getNumChildren(), fxLayerCount);
    EXPECT_EQ(static_cast<int>(tree.getChild(4)["layer"]), 4);

    LayerFxBank read;
    customise(read);
    readPartMixFx(read, treexml::throughXml(tree));
    for (int layer = 0; layer < fxLayerCount; ++layer)
        for (int track = 0; track < stemChannelCount; ++track)
            EXPECT_EQ(read.partGainDb[layer][track], layer == 2 && track == 5 ? -7.5f : 0.0f) << layer << "," << track;
    EXPECT_TRUE(read.banks[2].params[5].enabled);
    EXPECT_FLOAT_EQ(read.banks[2].params[5].reverbWet, written.banks[2].params[5].reverbWet);
    EXPECT_FALSE(read.banks[3].params[0].enabled);
}

TEST(PartMixTree, StoredGainsAreHeldToTheLaneRange)
{
    struct Case
    {
        juce::var stored;
        float expected;
    };
    // Gains are held between -24 and 12 dB. Infinity counts as too large and gives 12, whereas
    // NaN, plain text and a missing value give 0.
    const Case cases[] {
        { 30.0, 12.0f },
        { -40.0, -24.0f },
        { "-7.5", -7.5f },
        { std::numeric_limits<double>::infinity(), 12.0f },
        { std::numeric_limits<double>::quiet_NaN(), 0.0f },
        { "loud", 0.0f },
        { juce::var(), 0.0f },
    };
    for (const auto& c : cases)
    {
        LayerFxBank bank;
        readPartMixFx(bank, layerWithGain(1, 6, c.stored));
        EXPECT_EQ(bank.partGainDb[1][6], c.expected) << c.stored.toString();
    }
}

TEST(PartMixTree, OnlyTheNamedPartsAndTracksAreRead)
{
    struct Case
    {
        const char* name;
        juce::var layer;
        juce::var track;
        bool read;
    };
    const Case cases[] {
        { "layer 3", 3, 4, true },
        { "layer 8", 8, 4, false },
        { "layer -1", -1, 4, false },
        { "no layer", juce::var(), 4, false },
        { "track 8", 3, 8, false },
        { "no track", 3, juce::var(), false },
    };
    for (const auto& c : cases)
    {
        LayerFxBank bank;
        customise(bank);
        readPartMixFx(bank, layerWithGain(c.layer, c.track, 9.0));
        // The bank held 5 dB throughout, so a gain that was not reset would be counted along with
        // the one that was read.
        int changed = 0;
        for (int layer = 0; layer < fxLayerCount; ++layer)
            for (int track = 0; track < stemChannelCount; ++track)
                changed += bank.partGainDb[layer][track] != 0.0f ? 1 : 0;
        EXPECT_EQ(changed, c.read ? 1 : 0) << c.name;
        EXPECT_EQ(bank.partGainDb[3][4], c.read ? 9.0f : 0.0f) << c.name;
        EXPECT_FALSE(bank.banks[0].params[0].enabled) << c.name << ": the rest is back at the defaults";
        EXPECT_EQ(bank.banks[5].params[2].compThresh, StemFxParams {}.compThresh) << c.name;
    }
}

TEST(PartMixTree, AnAbsentTreeClearsAllPartMixing)
{
    LayerFxBank bank;
    customise(bank);
    // An invalid tree clears the bank, unlike readStemMixFx, which leaves its settings alone when
    // given one.
    readPartMixFx(bank, juce::ValueTree());
    EXPECT_EQ(bank.partGainDb[7][7], 0.0f);
    EXPECT_FALSE(bank.banks[7].params[7].enabled);
}
