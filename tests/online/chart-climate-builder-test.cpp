/*
 * Checks the summary made for a genre from the stored charts: how many hits share its family, and
 * a line of text that says so. Charts give only this count, so the musical values must stay at
 * their defaults even when hits are found. The tests write a charts file into a fresh sandbox
 * folder, open a ChartStore on it and build the climate from that store, so the file has to be in
 * place first.
 */
#include "online/chart-climate-builder.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Only the title and family vary, because the family alone decides whether a hit is counted.
ChartHit hitOf(const char* title, const char* family)
{
    ChartHit hit;
    hit.title = title;
    hit.artist = "Someone";
    hit.region = "NG";
    hit.family = family;
    hit.genre = "Afro";
    hit.source = "Apple Music";
    hit.rank = 1;
    return hit;
}

juce::File chartsFile(const char* folder, const std::vector<ChartHit>& hits)
{
    const auto file = sandbox::freshFolder(folder).getChildFile(kChartsJsonFileName);
    // Uses the application's own writer, so the store reads the format it would meet in use. There
    // is no number one, and the fetch time is fixed.
    file.replaceWithText(chartsJsonText(hits, ChartNumberOne {}, 1700000000000));
    return file;
}

// Energy, darkness and leap only have to equal those of a fresh ChartClimate. The others are
// compared with literal values, so a change to one of those defaults fails here and has to be
// deliberate.
void expectDefaultMusicalValues(const ChartClimate& climate)
{
    const ChartClimate defaults;
    EXPECT_FALSE(climate.valid);
    EXPECT_EQ(climate.energy, defaults.energy);
    EXPECT_EQ(climate.darkness, defaults.darkness);
    EXPECT_EQ(climate.leap, defaults.leap);
    EXPECT_EQ(climate.rhythm, -1);
    EXPECT_EQ(climate.contour, -1);
    EXPECT_EQ(climate.hookRepeat, false);
    EXPECT_EQ(climate.scaleHint, -1);
    EXPECT_EQ(climate.isMinor, true);
    EXPECT_EQ(climate.fingerprint, 0);
    EXPECT_TRUE(climate.climateGenres.isEmpty());
}
} // namespace

TEST(ChartClimateBuilder, anEmptyStoreGivesNoCoverage)
{
    // The folder is new and nothing is written to it, so the store opens on a file that does not
    // exist.
    ChartStore store(sandbox::freshFolder("climate-empty").getChildFile(kChartsJsonFileName));
    const auto climate = buildChartClimate("Afrobeats", store);
    EXPECT_EQ(climate.topSongCount, 0);
    EXPECT_EQ(climate.line, "No verified chart coverage for this genre");
    // The family is filled in even without coverage, in its normalised lower-case form.
    EXPECT_EQ(climate.family, "afrobeats");
    expectDefaultMusicalValues(climate);
}

TEST(ChartClimateBuilder, countsTheHitsOfTheNormalisedGenre)
{
    ChartStore store(chartsFile("climate-afro", { hitOf("One", "afrobeats"), hitOf("Two", "trap"), hitOf("Three", "afrobeats"),
                                                  hitOf("Four", "afrobeats"), hitOf("Five", "") }));
    const auto climate = buildChartClimate("Afrobeats", store);
    // Three of the five rows are afrobeats. The trap row and the row without a family are left
    // out.
    EXPECT_EQ(climate.topSongCount, 3);
    EXPECT_EQ(climate.line, "3 chart observations; metadata only");
    EXPECT_EQ(climate.family, "afrobeats");
    expectDefaultMusicalValues(climate);

    EXPECT_EQ(buildChartClimate("trap", store).line, "1 chart observations; metadata only");
}

TEST(ChartClimateBuilder, anUnknownGenreCountsNothingEvenAgainstRowsWithoutFamily)
{
    // An unknown genre normalises to an empty family, the same value these rows have. A plain
    // comparison would count both rows, so the empty family has to be ruled out first.
    ChartStore store(chartsFile("climate-unknown", { hitOf("One", ""), hitOf("Two", "") }));
    for (const char* genre : { "", "zzz qqq" })
    {
        const auto climate = buildChartClimate(genre, store);
        EXPECT_EQ(climate.family, "") << genre;
        EXPECT_EQ(climate.topSongCount, 0);
        EXPECT_EQ(climate.line, "No verified chart coverage for this genre");
    }
}

TEST(ChartClimateBuilder, missingOrCorruptChartsGiveAnInvalidClimate)
{
    // From no text at all, through broken JSON, to valid JSON of the wrong shape: a list as the
    // root, a number for the hits, and rows with wrong types.
    const char* texts[] { "", "{not json", "[1, 2, 3]", "{\"hits\": 7}", "{\"hits\": [{\"title\": 5, \"family\": [1]}, 3, null]}",
                          "\xff\xfe\x00garbage" };
    int index = 0;
    for (const char* text : texts)
    {
        const auto file = sandbox::freshFolder("climate-corrupt-" + juce::String(index++)).getChildFile(kChartsJsonFileName);
        // An empty text leaves the file unwritten, which makes it the case of the missing file.
        if (juce::String(text).isNotEmpty())
            file.replaceWithData(text, strlen(text));
        ChartStore store(file);
        const auto climate = buildChartClimate("afrobeats", store);
        EXPECT_EQ(climate.family, "afrobeats");
        EXPECT_EQ(climate.topSongCount, 0) << text;
        expectDefaultMusicalValues(climate);
    }

    const auto folderInPlace = sandbox::freshFolder("climate-folder").getChildFile(kChartsJsonFileName);
    // A folder under the file's name exists but cannot be read as a file; this too must count as
    // no charts.
    ASSERT_TRUE(folderInPlace.createDirectory());
    ChartStore store(folderInPlace);
    EXPECT_EQ(buildChartClimate("trap", store).topSongCount, 0);
}

TEST(ChartClimateBuilder, aStoreOnTheUsersChartsFileServesTheSameRule)
{
    // This file is not prepared by the test, so only what holds with or without rows is checked:
    // the family, the invalid flag and a line that is not empty.
    ChartStore store(chartsJsonFile());
    const auto climate = buildChartClimate("drill", store);
    EXPECT_EQ(climate.family, "drill");
    EXPECT_FALSE(climate.valid);
    EXPECT_EQ(climate.line.isNotEmpty(), true);
}
