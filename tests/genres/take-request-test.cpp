/*
 * Covers what surrounds a take: the request each studio holds, the listening presets found by id
 * or label, the take ids and the log files. A take id joins a genre code, a five-digit seed and a
 * slot letter, and the same kind of id later names the take's log file. Because ids become file
 * names, the log tests also cover hostile-looking and blank ones. The log lines are written to
 * real files under the studio's documents folder and read back.
 */
#include "genres/take-logs.h"
#include "genres/composition-records.h"
#include "genres/take-request.h"
#include "common/paths.h"

#include <gtest/gtest.h>

TEST(TakeRequest, startsEmptyAndEachStudioKeepsItsOwn)
{
    CompositionRecords studioA;
    CompositionRecords studioB;
    const TakeRequest& request = studioA.takeRequest;
    EXPECT_TRUE(request.genre.isEmpty());
    EXPECT_TRUE(request.lastTakeId.isEmpty());
    EXPECT_EQ(request.seed, 0u);
    EXPECT_EQ(request.lastSeed, 0u);
    EXPECT_FALSE(request.artistOnly);

    studioA.takeRequest.genre = "Trap";
    EXPECT_EQ(studioA.takeRequest.genre, "Trap");
    // The request lives in each studio's records; a shared or global one would show Trap here too.
    EXPECT_TRUE(studioB.takeRequest.genre.isEmpty());
}

TEST(ListenPresets, findByTrimmedIdOrLabelIgnoringCase)
{
    struct Case
    {
        const char* text;
        const char* expectedId;
    };
    const Case cases[] = {
        { " uk drill ", "ukdrill" }, { "R&B", "rnb" },       { "RNB", "rnb" },     { "dark hip-hop", "dark_hiphop" },
        { "Boom Bap", "boombap" },   { "house music", nullptr }, { "", nullptr }, { "   ", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto* preset = findListenPreset(c.text);
        // EXPECT_STREQ accepts null pointers and treats null as equal only to null, so this one
        // line also covers texts without a preset. A partial match such as "house music" is one of
        // them.
        EXPECT_STREQ(preset == nullptr ? nullptr : preset->id, c.expectedId) << c.text;
    }

    const auto* rnb = findListenPreset("rnb");
    EXPECT_STREQ(rnb->genre, "R&B");
    EXPECT_STREQ(rnb->emotion, "romantic");
    EXPECT_EQ(rnb->bpm, 0);
    // Preset seeds are numbered from 1 to 5; a number on either side gives an empty optional, not
    // a clamped seed.
    EXPECT_EQ(listenPresetSeed(*rnb, 1), 42);
    EXPECT_EQ(listenPresetSeed(*rnb, 5), 7777);
    EXPECT_FALSE(listenPresetSeed(*rnb, 0).has_value());
    EXPECT_FALSE(listenPresetSeed(*rnb, 6).has_value());
}

TEST(TakeIds, genreCodeSeedSlotAndEngineSuffix)
{
    struct Case
    {
        const char* genre;
        // A dark emotion turns the hip-hop code HH into DHH, and a suitable reference text does
        // the same when the emotion is empty.
        const char* emotion;
        const char* reference;
        // Only the last five digits are printed, so 123456 becomes 23456 and 100000 becomes 00000,
        // which means that ids can repeat. A seed of 0 is printed as 00001.
        uint32_t seed;
        bool slotB;
        // Rows with the codes HH and DHH end in P when this is true and in C when it is false; the
        // other rows have no such ending.
        bool engine;
        const char* expected;
    };
    // The more specific genre wins: UK Drill gives UKD but NY Drill plain DRL, and Hip House
    // counts as house. The word rap gives HH while rapper gives RAP, and text as short as "lo"
    // falls back to GEN.
    const Case cases[] = {
        { "Trap", "", "", 42, false, true, "TRP-00042-A" },
        { "Hip Hop", "Dark Night", "", 7, true, true, "DHH-00007-B-P" },
        { "hip-hop", "", "", 0, false, false, "HH-00001-A-C" },
        { "Hip-Hop", "", "Westside Gunn - something", 9, false, true, "DHH-00009-A-P" },
        { "UK Drill", "", "", 1, false, true, "UKD-00001-A" },
        { "Drill", "", "", 1, false, true, "DRL-00001-A" },
        { "NY Drill", "", "", 1, false, true, "DRL-00001-A" },
        { "R&B", "", "", 1, false, true, "RNB-00001-A" },
        { "EDM", "", "", 1, false, true, "HSE-00001-A" },
        { "Deep House", "", "", 1, false, true, "HSE-00001-A" },
        { "Hip House", "", "", 1, false, true, "HSE-00001-A" },
        { "Country Trap", "", "", 1, false, true, "TRP-00001-A" },
        { "Afrobeats", "", "", 1, false, true, "AFR-00001-A" },
        { "rapper", "", "", 1, false, true, "RAP-00001-A" },
        { "rap", "", "", 1, true, false, "HH-00001-B-C" },
        { "lo", "", "", 1, false, true, "GEN-00001-A" },
        { "", "", "", 1, false, true, "GEN-00001-A" },
        { "Boom-Bap", "", "", 123456, false, true, "BB-23456-A" },
        { "Trap", "", "", 100000, false, true, "TRP-00000-A" },
        { "Trap", "", "", 5, true, true, "TRP-00005-B" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeTakeId(c.genre, c.emotion, c.reference, c.seed, c.slotB, c.engine), c.expected) << c.genre;
}

TEST(TakeLogs, takeLogFileStaysInsideTheTakesFolder)
{
    const auto takes = paths::studioDocumentsFolder().getChildFile("Logs/takes");
    EXPECT_EQ(logsFolder(), paths::studioDocumentsFolder().getChildFile("Logs"));
    EXPECT_EQ(compositionTraceFile(), logsFolder().getChildFile("composition-trace.log"));
    EXPECT_EQ(takeLogFile("HH/00042\\A"), takes.getChildFile("HH-00042-A.log"));
    EXPECT_EQ(takeLogFile(" TRP-00042-A "), takes.getChildFile("TRP-00042-A.log"));
    // Blank text and ids that begin with a dot or a tilde share one fallback file, so none of them
    // can name a folder or a path outside.
    for (const char* unknown : { "", "  ", "..", ".", "~", "~name", "../../escape", "\r\n" })
        EXPECT_EQ(takeLogFile(unknown), takes.getChildFile("unknown.log")) << unknown;
    // The seven characters between a and b each become a hyphen, so no parent step survives.
    EXPECT_EQ(takeLogFile("a/../../b"), takes.getChildFile("a-------b.log"));
}

TEST(TakeLogs, linesAreStampedCrlfAndAppendedToBothFiles)
{
    const auto before = juce::Time::currentTimeMillis();
    appendCompositionTraceLine("route=trap ref=a\nb");
    appendCompositionTraceLine("second");
    appendTakeLogLine("TRP-00042-A", "take line");
    appendTakeLogLine(" ", "blank id");
    const auto after = juce::Time::currentTimeMillis();

    juce::StringArray trace;
    trace.addTokens(compositionTraceFile().loadFileAsString(), "\r\n", "");
    trace.removeEmptyStrings();
    // A line break inside the message has become a space, so two calls make two lines. The count
    // also relies on nothing else having written to this trace file before.
    ASSERT_EQ(trace.size(), 2);
    EXPECT_TRUE(trace[0].endsWith(" | route=trap ref=a b"));
    // The text before the first bar is the time in milliseconds, which must lie between the two
    // clock readings around the calls.
    const auto stamp = trace[0].upToFirstOccurrenceOf(" | ", false, false).getLargeIntValue();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(compositionTraceFile().loadFileAsString().endsWith(" | second\r\n"));

    EXPECT_TRUE(takeLogFile("TRP-00042-A").loadFileAsString().endsWith(" | take line\r\n"));
    EXPECT_TRUE(logsFolder().getChildFile("takes/unknown.log").loadFileAsString().endsWith(" | blank id\r\n"));
}
