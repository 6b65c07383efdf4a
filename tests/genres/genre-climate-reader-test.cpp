/*
 * Checks how a learned genre.json becomes a ChartClimate. Tests write files below the shared
 * genres folder and read them back by genre text, which may be a path or a spelling that differs
 * from the folder name. A file that fails a condition yields the complete default climate, whereas
 * an accepted file is taken at its word, with absent numbers read as zero. The hash behind the
 * fingerprint is tested on its own.
 */
#include "genres/genre-climate-reader.h"
#include "genres/genre-folders.h"

#include <gtest/gtest.h>

namespace
{
// Replaces any earlier file, so one test can rewrite the same genre repeatedly. A failed ASSERT
// leaves just this helper; the calling test is marked as failed but runs on.
void writeGenreJson(const juce::String& folderName, const juce::String& text)
{
    auto file = genresFolder().getChildFile(folderName).getChildFile("genre.json");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text));
}

void expectDefaults(const ChartClimate& climate, const char* why)
{
    EXPECT_FALSE(climate.valid) << why;
    EXPECT_EQ(climate.family, "trap") << why;
    EXPECT_EQ(climate.energy, 0.7f) << why;
    EXPECT_EQ(climate.darkness, 0.55f) << why;
    EXPECT_EQ(climate.leap, 0.45f) << why;
    EXPECT_EQ(climate.rhythm, -1) << why;
    EXPECT_EQ(climate.contour, -1) << why;
    EXPECT_EQ(climate.scaleHint, -1) << why;
    EXPECT_TRUE(climate.isMinor) << why;
    EXPECT_FALSE(climate.hookRepeat) << why;
    EXPECT_TRUE(climate.line.isEmpty()) << why;
    EXPECT_EQ(climate.fingerprint, 0) << why;
    EXPECT_EQ(climate.topSongCount, 0) << why;
    EXPECT_TRUE(climate.climateGenres.isEmpty()) << why;
}
} // namespace

TEST(GenreClimate, createdOrUnlearnedFilesGiveTheDefaultClimate)
{
    ensureGenreFolders();
    expectDefaults(readGenreClimate("pop"), "created genre.json");
    expectDefaults(readGenreClimate(""), "no genre name");
    expectDefaults(readGenreClimate("nothing-here"), "no folder");

    // Each rewrite breaks one condition: no learning yet, an older schema, a climate that is an
    // array, and text that does not parse. The 0.9 energy would show if a rejected file were
    // partly read.
    writeGenreJson("Funk", R"({"learningSchema": 2, "learnCount": 0, "climate": {"energy": 0.9}})");
    expectDefaults(readGenreClimate("funk"), "learnCount 0");
    writeGenreJson("Funk", R"({"learningSchema": 1, "learnCount": 3, "climate": {"energy": 0.9}})");
    expectDefaults(readGenreClimate("funk"), "schema 1");
    writeGenreJson("Funk", R"({"learningSchema": 2, "learnCount": 3, "climate": [1]})");
    expectDefaults(readGenreClimate("funk"), "climate not an object");
    writeGenreJson("Funk", "not json");
    expectDefaults(readGenreClimate("funk"), "not json");
}

TEST(GenreClimate, learnedFileFillsTheClimateAndItsFingerprint)
{
    writeGenreJson("Trap", R"({"learningSchema": 2, "learnCount": 12, "climate": {
        "energy": 0.8, "darkness": 0.3, "leap": 0.5, "rhythm": 3, "contour": 2, "scaleHint": 1,
        "hookRepeat": true, "isMinor": false, "bpmMin": 130, "bpmMax": 150}})");
    const auto climate = readGenreClimate("Hip Hop/Trap/Rap");
    EXPECT_TRUE(climate.valid);
    // The file has no topSongCount, so learnCount stands in for it; the next test supplies both
    // and gets the explicit 40.
    EXPECT_EQ(climate.topSongCount, 12);
    EXPECT_EQ(climate.family, "trap");
    EXPECT_EQ(climate.climateGenres, juce::StringArray { "trap" });
    EXPECT_EQ(climate.energy, 0.8f);
    EXPECT_EQ(climate.darkness, 0.3f);
    EXPECT_EQ(climate.leap, 0.5f);
    EXPECT_EQ(climate.rhythm, 3);
    EXPECT_EQ(climate.contour, 2);
    EXPECT_EQ(climate.scaleHint, 1);
    EXPECT_TRUE(climate.hookRepeat);
    EXPECT_FALSE(climate.isMinor);
    // Built from the genre text as passed in, because the file brings no line of its own.
    EXPECT_EQ(climate.line, "Learned Hip Hop/Trap/Rap climate  |  original melody");
    // FNV-1a of "0.80" "0.30" "140.0" "12".
    EXPECT_EQ(climate.fingerprint, 76463688);
}

TEST(GenreClimate, missingClimateKeysGiveZeroFalseAndEmpty)
{
    writeGenreJson("RnB", R"({"learningSchema": 2, "learnCount": 4, "topSongCount": 40, "climate": {"line": "warm"}})");
    const auto climate = readGenreClimate("R&B");
    EXPECT_TRUE(climate.valid);
    EXPECT_EQ(climate.topSongCount, 40);
    EXPECT_EQ(climate.line, "warm");
    // Zero and not the default 0.7: once a file is accepted, missing keys do not fall back to the
    // defaults. Likewise rhythm is 0 instead of -1 and isMinor false instead of true.
    EXPECT_EQ(climate.energy, 0.0f);
    EXPECT_EQ(climate.leap, 0.0f);
    EXPECT_EQ(climate.rhythm, 0);
    EXPECT_EQ(climate.scaleHint, 0);
    EXPECT_FALSE(climate.isMinor);
    // The text joins energy "0.00", darkness "0.00", mean tempo "0.0" and "4", so the count hashed
    // is learnCount and not the topSongCount of 40.
    EXPECT_EQ(climate.fingerprint, static_cast<int>(fnv1aOfCharacters("0.000.000.04")));
}

TEST(GenreClimate, unsafeGenreTextsReadNothing)
{
    // Puts a learned file in place first, so a text that fell back to the trap folder would come
    // out valid and fail.
    writeGenreJson("Trap", R"({"learningSchema": 2, "learnCount": 1, "climate": {}})");
    for (const char* unsafe : { "..", "~", "~root", "../x", "." })
        expectDefaults(readGenreClimate(unsafe), unsafe);
}

TEST(GenreClimate, hashOfAnEmptyTextIsTheOffsetBasis)
{
    EXPECT_EQ(fnv1aOfCharacters(""), 0x811C9DC5u);
    // Pins the order of the steps: FNV-1a takes in the character by XOR and then multiplies, and
    // the reverse order gives another value.
    EXPECT_EQ(fnv1aOfCharacters("a"), 0xE40C292Cu);
}
