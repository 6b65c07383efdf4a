/*
 * Checks that lane volumes and mutes survive being stored inside the stem and part effect trees. A
 * LaneMix is written into both trees, passed through XML and read back with readLaneMix, which
 * needs the two trees together. Hand-built trees then show how missing, out-of-range or unreadable
 * entries are read.
 */
#include "project/lane-mix-tree.h"

#include "fx/layer-fx-bank.h"
#include "project/mix-fx-trees.h"
#include "project/part-mix-tree.h"
#include "support/tree-xml.h"

#include <gtest/gtest.h>

namespace
{
struct MixTrees
{
    juce::ValueTree stems;
    juce::ValueTree parts;
};

MixTrees writtenTrees(const LaneMix& mix)
{
    // The effect writers fill both trees first, and the lane mix then goes into those same trees,
    // so the round trip covers the two kinds of settings sharing one tree.
    MixTrees trees;
    StemFxParams params[stemChannelCount];
    writeStemMixFx(trees.stems, params);
    LayerFxBank bank;
    writePartMixFx(trees.parts, bank);
    writeLaneMix(trees.stems, trees.parts, mix);
    return { treexml::throughXml(trees.stems), treexml::throughXml(trees.parts) };
}
} // namespace

TEST(LaneMixTree, VolumesAndMutesOfEveryLaneRoundTripThroughXml)
{
    LaneMix mix;
    // The entries sit at both ends of the arrays and in between, and the indexes of partMuted
    // differ, so a swapped track and part would show.
    mix.stemGainDb[0] = -7.5f;
    mix.stemGainDb[7] = 12.0f;
    mix.trackMuted[3] = true;
    mix.partMuted[6][2] = true;
    mix.partMuted[0][7] = true;
    const auto trees = writtenTrees(mix);
    const auto read = readLaneMix(trees.stems, trees.parts);
    for (int track = 0; track < kTrackCount; ++track)
    {
        EXPECT_EQ(read.stemGainDb[track], mix.stemGainDb[track]) << track;
        EXPECT_EQ(read.trackMuted[track], mix.trackMuted[track]) << track;
        for (int part = 0; part < kTrackCount; ++part)
            EXPECT_EQ(read.partMuted[track][part], mix.partMuted[track][part]) << track << "," << part;
    }
}

TEST(LaneMixTree, TreesWithoutTheLanesMixOrWithDamagedValuesReadAsZeroDecibelsUnmuted)
{
    StemFxParams params[stemChannelCount];
    juce::ValueTree stems;
    writeStemMixFx(stems, params);
    const auto old = readLaneMix(stems, juce::ValueTree("PartMixFx"));
    for (int track = 0; track < kTrackCount; ++track)
    {
        EXPECT_EQ(old.stemGainDb[track], 0.0f);
        EXPECT_FALSE(old.trackMuted[track]);
    }

    struct Case
    {
        juce::var stored;
        float expected;
    };
    // Gains are held between -24 and 12 dB: 30 reads as 12 and -40 as -24. Numeric text is parsed,
    // other text gives 0.
    const Case cases[] { { 30.0, 12.0f }, { -40.0, -24.0f }, { "loud", 0.0f }, { "-3.5", -3.5f } };
    for (const auto& c : cases)
    {
        juce::ValueTree stem("Stem");
        stem.setProperty("id", 4, nullptr);
        stem.setProperty("gainDb", c.stored, nullptr);
        juce::ValueTree tree("StemMixFx");
        tree.appendChild(stem, nullptr);
        EXPECT_EQ(readLaneMix(tree, {}).stemGainDb[4], c.expected) << c.stored.toString();
    }

    // Id 8 is one past the last lane, so its mute must not land on a lane.
    juce::ValueTree outside("Stem");
    outside.setProperty("id", 8, nullptr);
    outside.setProperty("muted", true, nullptr);
    juce::ValueTree tree("StemMixFx");
    tree.appendChild(outside, nullptr);
    const auto read = readLaneMix(tree, {});
    for (int track = 0; track < kTrackCount; ++track)
        EXPECT_FALSE(read.trackMuted[track]);
}
