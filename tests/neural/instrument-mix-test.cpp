/*
 * Checks how instrument settings become a JSON object, how that object is saved to and read from a
 * take folder, and how one part's entry is found in it again. Two helpers build the parts, and the
 * tests pass them to writeInstrumentMix and look the values up in what comes back. Lookups need
 * the same list of parts as the writing did, because a part's key depends on which parts come
 * before it.
 */
#include "neural/instrument-mix.h"

#include "neural/take-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Leaves the part index, replacement and instrument at their defaults, for tests that set them on
// the result.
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

// The index tells apart several parts cut from one stem on the same track.
InstrumentPart partAt(int track, int index, const juce::String& id, float db)
{
    auto part = partOf(track, id, db, false, 0.0f, false);
    part.part = index;
    return part;
}

double dbOf(const juce::var& entry)
{
    return static_cast<double>(entry["db"]);
}
} // namespace

TEST(InstrumentMix, noPartsGiveOnlyEmptyGroups)
{
    // "groups" is written even when it is empty.
    EXPECT_EQ(juce::JSON::toString(instrumentmix::writeInstrumentMix({}), true), "{\"groups\": {}}");
}

TEST(InstrumentMix, eachPartByIdThenEachTracksGroup)
{
    auto sampled = partOf(0, "kick", -3.5f, false, -1.0f, true);
    sampled.replacement = "/take/Samples/a.wav";
    sampled.instrument = "my kick";
    // Tracks 0 and 2 have parts and track 1 has none. The two parts on track 2 disagree about
    // their group, which shows whose values are kept.
    const auto mix = instrumentmix::writeInstrumentMix(
        { sampled, partOf(2, "hats", 0.0f, true, 0.0f, false), partOf(2, "hats-2", 1.0f, false, 2.0f, true) });

    auto* root = mix.getDynamicObject();
    ASSERT_NE(root, nullptr);
    const auto& properties = root->getProperties();
    // Three parts and the "groups" object, which comes after them.
    ASSERT_EQ(properties.size(), 4);
    EXPECT_EQ(properties.getName(0).toString(), "kick");
    EXPECT_EQ(properties.getName(3).toString(), "groups");

    const auto& kick = mix["kick"];
    EXPECT_EQ(static_cast<double>(kick["db"]), -3.5);
    EXPECT_FALSE(static_cast<bool>(kick["mute"]));
    EXPECT_EQ(kick["replacement"].toString(), "/take/Samples/a.wav");
    EXPECT_EQ(kick["instrument"].toString(), "my kick");
    // Plugin fields that were not set are written as empty strings.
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
    // JUCE writes JSON over several lines with CRLF breaks.
    EXPECT_TRUE(file.loadFileAsString().contains("\r\n"));
    EXPECT_EQ(static_cast<double>(takefiles::readObject(file)["snare"]["db"]), 2.0);

    const auto blocked = sandbox::freshFolder("mix-blocked");
    // A folder under the file's name cannot be replaced by a file, so saving has to return false.
    ASSERT_TRUE(blocked.getChildFile(instrumentmix::kFileName).createDirectory());
    EXPECT_FALSE(instrumentmix::saveInstrumentMix(blocked, mix));
}

TEST(InstrumentMix, partsFromOneStemKeepTheirOwnSettings)
{
    std::vector<InstrumentPart> parts { partAt(6, 0, "other", -3.0f), partAt(6, 1, "other", 6.0f), partAt(5, 0, "bass", 1.0f) };
    parts[1].replacement = "/take/Instruments/piano.wav";
    const auto mix = instrumentmix::writeInstrumentMix(parts);

    EXPECT_EQ(instrumentmix::keyOf(parts, 0), "other");
    EXPECT_EQ(instrumentmix::keyOf(parts, 1), "other@6.1");
    EXPECT_EQ(dbOf(instrumentmix::entryFor(mix, parts, 0)), -3.0);
    EXPECT_EQ(dbOf(instrumentmix::entryFor(mix, parts, 1)), 6.0);
    EXPECT_EQ(instrumentmix::entryFor(mix, parts, 0)["replacement"].toString(), "");
    EXPECT_EQ(instrumentmix::entryFor(mix, parts, 1)["replacement"].toString(), "/take/Instruments/piano.wav");
}

TEST(InstrumentMix, olderFilesAreReadBySourceAndThenByStemName)
{
    std::vector<InstrumentPart> parts { partAt(6, 0, "other", 0.0f), partAt(6, 1, "other", 0.0f), partAt(0, 0, "kick", 0.0f) };
    const auto settings = juce::JSON::parse(R"({"other": {"db": -6}, "KICK": {"db": 3}, "groups": {"6": {"db": 1}}})");
    EXPECT_EQ(dbOf(instrumentmix::entryFor(settings, parts, 1)), -6.0);
    EXPECT_EQ(dbOf(instrumentmix::entryFor(settings, parts, 2)), 3.0);
    EXPECT_EQ(dbOf(instrumentmix::groupFor(settings, 6)), 1.0);
    EXPECT_TRUE(instrumentmix::groupFor(settings, 0).isVoid());
}

TEST(InstrumentMix, clampDbHoldsLevelsToMinus24To12AndReadsNoNumberAsZero)
{
    struct Case
    {
        juce::var db;
        float expected;
    };
    // Numbers outside the range move to its nearest end, 30 to 12 and -100 to -24. 1e300 is finite
    // as a double but beyond a float's range, and reads as 0 like NaN instead of as 12. Text and
    // true are not taken as numbers.
    for (const auto& c : { Case { 30, 12.0f }, Case { -100, -24.0f }, Case { "loud", 0.0f }, Case { -3.5, -3.5f },
                           Case { {}, 0.0f }, Case { true, 0.0f }, Case { 1e300, 0.0f },
                           Case { std::numeric_limits<double>::quiet_NaN(), 0.0f } })
    {
        auto* entry = new juce::DynamicObject();
        // A void value stands for an entry that has no "db" property at all.
        if (! c.db.isVoid())
            entry->setProperty("db", c.db);
        EXPECT_EQ(clampDb(juce::var(entry)), c.expected) << c.db.toString();
    }
}

TEST(InstrumentMix, theFileReadsBackAndADamagedOneReadsAsNone)
{
    const auto folder = sandbox::freshFolder("mix-read");
    ASSERT_TRUE(instrumentmix::saveInstrumentMix(folder, instrumentmix::writeInstrumentMix({ partOf(1, "snare", -2.5f, false, 0.0f, false) })));
    EXPECT_EQ(dbOf(instrumentmix::readInstrumentMix(folder)["snare"]), -2.5);
    // Cut off after the colon, so parsing fails and the whole file reads as void, with no part of
    // it kept.
    ASSERT_TRUE(folder.getChildFile(instrumentmix::kFileName).replaceWithText("{\"snare\": "));
    EXPECT_TRUE(instrumentmix::readInstrumentMix(folder).isVoid());
}
