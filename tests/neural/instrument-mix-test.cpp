#include "neural/instrument-mix.h"

#include "neural/take-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
InstrumentPart partOf(int track, const juce::String& id, float db, bool mute, float groupDb, bool groupMute)
{
    InstrumentPart part;
    part.track = track;
    part.id = id;
    part.db = db;
    part.mute = mute;
    part.groupDb = groupDb;
    part.groupMute = groupMute;
    return part;
}
} // namespace

TEST(InstrumentMix, noPartsGiveOnlyEmptyGroups)
{
    EXPECT_EQ(juce::JSON::toString(instrumentmix::writeInstrumentMix({}), true), "{\"groups\": {}}");
}

TEST(InstrumentMix, eachPartByIdThenEachTracksGroup)
{
    auto sampled = partOf(0, "kick", -3.5f, false, -1.0f, true);
    sampled.replacement = "/take/Samples/a.wav";
    sampled.instrument = "my kick";
    const auto mix = instrumentmix::writeInstrumentMix(
        { sampled, partOf(2, "hats", 0.0f, true, 0.0f, false), partOf(2, "hats-2", 1.0f, false, 2.0f, true) });

    auto* root = mix.getDynamicObject();
    ASSERT_NE(root, nullptr);
    const auto& properties = root->getProperties();
    ASSERT_EQ(properties.size(), 4);
    EXPECT_EQ(properties.getName(0).toString(), "kick");
    EXPECT_EQ(properties.getName(3).toString(), "groups");

    const auto& kick = mix["kick"];
    EXPECT_EQ(static_cast<double>(kick["db"]), -3.5);
    EXPECT_FALSE(static_cast<bool>(kick["mute"]));
    EXPECT_EQ(kick["replacement"].toString(), "/take/Samples/a.wav");
    EXPECT_EQ(kick["instrument"].toString(), "my kick");
    EXPECT_EQ(kick["pluginXml"].toString(), "");
    EXPECT_EQ(kick["pluginState"].toString(), "");
    EXPECT_TRUE(static_cast<bool>(mix["hats"]["mute"]));

    EXPECT_TRUE(static_cast<bool>(mix["groups"]["0"]["mute"]));
    EXPECT_EQ(static_cast<double>(mix["groups"]["0"]["db"]), -1.0);
    // The last part of a track gives its group values.
    EXPECT_EQ(static_cast<double>(mix["groups"]["2"]["db"]), 2.0);
    EXPECT_TRUE(static_cast<bool>(mix["groups"]["2"]["mute"]));
}

TEST(InstrumentMix, savingReplacesTheFileWholeAndReportsAFailure)
{
    const auto folder = sandbox::freshFolder("mix-take");
    const auto mix = instrumentmix::writeInstrumentMix({ partOf(1, "snare", 2.0f, false, 0.0f, false) });
    ASSERT_TRUE(instrumentmix::saveInstrumentMix(folder, mix));
    const auto file = folder.getChildFile(instrumentmix::kFileName);
    EXPECT_TRUE(file.loadFileAsString().contains("\r\n"));
    EXPECT_EQ(static_cast<double>(takefiles::readObject(file)["snare"]["db"]), 2.0);

    const auto blocked = sandbox::freshFolder("mix-blocked");
    ASSERT_TRUE(blocked.getChildFile(instrumentmix::kFileName).createDirectory());
    EXPECT_FALSE(instrumentmix::saveInstrumentMix(blocked, mix));
}
