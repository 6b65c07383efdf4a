/*
 * Checks how a genre profile is put together from a JSON file laid over the built-in profile. The
 * loader looks through a list of folders in order, takes the first usable file for the genre, and
 * falls back to the built-in values when there is none. Apart from the first test, which uses the
 * real search folders, each test builds its own pair of folders and passes them to
 * loadGenreProfileFrom. The expected values therefore mix what the JSON says with what the
 * built-in profile already held.
 */
#include "common/paths.h"
#include "genres/genre-profile-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the two real search folders. The order in searchOrder() matters, because the
// user's documents come before the program's resources.
struct ProfileFolders
{
    juce::File documents;
    juce::File resources;

    juce::Array<juce::File> searchOrder() const { return { documents, resources }; }
};

// Both folders are created but left empty, so a test sees no profile file except those it writes.
// Calling it again inside a test is meant to start over without the previous case's file.
ProfileFolders freshProfileFolders()
{
    auto root = sandbox::freshFolder("profiles");
    ProfileFolders folders { root.getChildFile("Documents/GenreProfiles"), root.getChildFile("Resources/GenreProfiles") };
    folders.documents.createDirectory();
    folders.resources.createDirectory();
    return folders;
}

// An ASSERT inside a helper returns only from the helper, so after a failed write the calling test
// is marked failed but runs on.
void write(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.replaceWithText(text));
}
} // namespace

TEST(GenreProfileFiles, searchesOnlyTheUsersFolderThenTheProgramsResources)
{
    const auto folders = genreProfileFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], paths::studioDocumentsFolder().getChildFile("GenreProfiles"));
    EXPECT_EQ(folders[1], paths::resourcesFolder().getChildFile("GenreProfiles"));

    ASSERT_TRUE(folders[0].createDirectory());
    // This goes into the folder that loadGenreProfile really searches. "folk" finds it because the
    // file name comes from the profile id, country, and not from the text; trap has no file here
    // and keeps its built-in bass role.
    write(folders[0].getChildFile("country.json"), R"({"id": "country", "bassRole": "train_beat"})");
    EXPECT_EQ(loadGenreProfile("folk").bassRole, "train_beat");
    EXPECT_EQ(loadGenreProfile("trap").bassRole, "808_trap_phrase");
}

TEST(GenreProfileFiles, anIdOnlyFileEmptiesTheListsButKeepsPoolAndScalars)
{
    const auto folders = freshProfileFolders();
    write(folders.documents.getChildFile("trap.json"), R"({"id": "trap"})");
    const auto profile = loadGenreProfileFrom("Trap", folders.searchOrder());
    const auto builtIn = builtInGenreProfile("trap");

    EXPECT_EQ(profile.id, "trap");
    // Lists the file does not mention become empty, whereas the instrument pool, the phrase
    // lengths and the single values stay as built in. A file that wants to keep the modes or
    // progressions has to repeat them.
    EXPECT_TRUE(profile.aliases.isEmpty());
    EXPECT_TRUE(profile.modes.isEmpty());
    EXPECT_TRUE(profile.progressions.empty());
    EXPECT_TRUE(profile.instrumentHints.isEmpty());
    EXPECT_TRUE(profile.emotionOverlays.empty());
    EXPECT_TRUE(profile.artistOverlays.empty());
    // Stops the test on a size mismatch before element 0 is read.
    ASSERT_EQ(profile.instrumentPool.size(), builtIn.instrumentPool.size());
    EXPECT_EQ(profile.instrumentPool[0].category, builtIn.instrumentPool[0].category);
    EXPECT_EQ(profile.phraseLengths, builtIn.phraseLengths);
    EXPECT_EQ(profile.bpmDefault, builtIn.bpmDefault);
    EXPECT_EQ(profile.layerDefaults.maxLayers, 3);
}

TEST(GenreProfileFiles, unusableFilesGiveTheUntouchedBuiltInProfile)
{
    // Two objects without a usable id, a top-level array and a truncated object. The first two
    // also carry bpmMin 1 and one mode, so a loader that applied fields before checking the id
    // would be caught by the 130 and the three modes expected below.
    const char* unusable[] = {
        R"({"id": "", "bpmMin": 1, "modes": ["Lydian"]})",
        R"({"bpmMin": 1, "modes": ["Lydian"]})",
        R"(["id", "trap"])",
        R"({"id": "trap", )",
    };
    for (const auto* text : unusable)
    {
        const auto folders = freshProfileFolders();
        write(folders.documents.getChildFile("trap.json"), text);
        const auto profile = loadGenreProfileFrom("trap", folders.searchOrder());
        EXPECT_EQ(profile.bpmMin, 130.0f) << text;
        EXPECT_EQ(profile.modes.size(), 3) << text;
    }

    const auto folders = freshProfileFolders();
    // Well-formed JSON with a good id, padded by 614,400 characters, so its size is the only
    // reason to turn it down.
    auto oversized = juce::String(R"({"id": "trap", "bpmMin": 1, "note": ")") + juce::String::repeatedString("x", 600 * 1024) + "\"}";
    write(folders.documents.getChildFile("trap.json"), oversized);
    EXPECT_EQ(loadGenreProfileFrom("trap", folders.searchOrder()).bpmMin, 130.0f);
}

TEST(GenreProfileFiles, aForeignIdIsKeptOverTheRequestedBuiltIn)
{
    const auto folders = freshProfileFolders();
    // The requested genre picks the file and the defaults, but the id in the file is the one kept:
    // the result is called my-trap and still has trap's drum pocket.
    write(folders.documents.getChildFile("trap.json"), R"({"id": "my-trap"})");
    const auto profile = loadGenreProfileFrom("trap", folders.searchOrder());
    EXPECT_EQ(profile.id, "my-trap");
    EXPECT_EQ(profile.drums.pocket, "trap_808_pocket");
}

TEST(GenreProfileFiles, degreeHatGridBooleanAndPoolCoercions)
{
    const auto folders = freshProfileFolders();
    // Each value here is short, too long, missing or of an unexpected type, to show which are
    // taken, which are filled up and which leave the built-in value in place.
    write(folders.documents.getChildFile("hiphop.json"), R"({
        "id": "hiphop",
        "progressions": [ {"name": "a", "degrees": [2]}, {"degrees": ["x", 4]}, {"name": "c", "degrees": [1, 2, 3, 4, 5]}, "skip" ],
        "phraseLengths": [3],
        "drums": {"hatGrid": 12.9, "hatRolls": 1, "hatTicks": 1.0, "pocket": ""},
        "melody": {"rhythmFirstMotif": 0, "density": "0.9"},
        "instrumentPool": [ {"category": "pad"}, {"weight": 2} ],
        "emotionOverlays": [ {"id": "dark", "leapMul": 0.5}, {} ],
        "artistOverlays": [ {"densityMul": 0.25, "melodyRoleHint": "hook"} ],
        "bassRole": ""
    })");
    const auto profile = loadGenreProfileFrom("hip hop", folders.searchOrder());

    // Four entries go in and three come out: the plain string is dropped, while the object without
    // a name stays with an empty one.
    ASSERT_EQ(profile.progressions.size(), 3u);
    // Missing places are filled by position: [2] becomes 2, 5, 3, 6. In the next entry "x" gives 0
    // and the 4 stays in second place, and in the last the fifth degree is cut off.
    EXPECT_EQ(profile.progressions[0].degrees, (std::array<int, 4> { 2, 5, 3, 6 }));
    EXPECT_EQ(profile.progressions[1].name, "");
    EXPECT_EQ(profile.progressions[1].degrees, (std::array<int, 4> { 0, 4, 3, 6 }));
    EXPECT_EQ(profile.progressions[2].degrees, (std::array<int, 4> { 1, 2, 3, 4 }));
    EXPECT_EQ(profile.phraseLengths, (std::array<int, 4> { 3, 4, 4, 8 }));
    // Fractions are cut, not rounded: 12.9 gives 12.
    EXPECT_EQ(profile.drums.hatGrid, 12);
    EXPECT_TRUE(profile.drums.hatRolls);
    EXPECT_TRUE(profile.drums.hatTicks) << "a floating 1.0 leaves the built-in flag";
    // An empty string counts as not given, as does the text "0.9" for a number further down, so
    // pocket, bassRole and density keep their built-in values.
    EXPECT_EQ(profile.drums.pocket, "backbeat");
    EXPECT_FALSE(profile.melody.rhythmFirstMotif);
    EXPECT_EQ(profile.melody.density, 0.52f);
    EXPECT_EQ(profile.bassRole, "root_follow");
    // A pool entry needs a category, so the one holding only a weight is dropped. Overlays are
    // more lenient: an empty object is kept with an empty id, and multipliers it leaves out are 1.
    ASSERT_EQ(profile.instrumentPool.size(), 1u);
    EXPECT_EQ(profile.instrumentPool[0].category, "pad");
    EXPECT_EQ(profile.instrumentPool[0].weight, 1.0f);
    ASSERT_EQ(profile.emotionOverlays.size(), 2u);
    EXPECT_EQ(profile.emotionOverlays[0].leapMul, 0.5f);
    EXPECT_EQ(profile.emotionOverlays[0].densityMul, 1.0f);
    EXPECT_EQ(profile.emotionOverlays[1].id, "");
    ASSERT_EQ(profile.artistOverlays.size(), 1u);
    EXPECT_EQ(profile.artistOverlays[0].densityMul, 0.25f);
    EXPECT_EQ(profile.artistOverlays[0].leapMul, 1.0f);
    EXPECT_EQ(profile.artistOverlays[0].melodyRoleHint, "hook");
}

TEST(GenreProfileFiles, hugeWholeNumbersAreClampedBeforeConversion)
{
    const auto folders = freshProfileFolders();
    // Converting a double that does not fit into an int is undefined in C++, so the limit of plus
    // or minus 1000000 must be applied first. 4.5 is within range and becomes 4, and the absent
    // fourth length stays 8.
    write(folders.documents.getChildFile("trap.json"),
          R"({"id": "trap", "drums": {"hatGrid": 1e300}, "phraseLengths": [-1e300, 9007199254740993, 4.5],
              "progressions": [{"degrees": [1e40]}], "bpmMax": 1e300})");
    const auto profile = loadGenreProfileFrom("trap", folders.searchOrder());
    EXPECT_EQ(profile.drums.hatGrid, 1000000);
    EXPECT_EQ(profile.phraseLengths, (std::array<int, 4> { -1000000, 1000000, 4, 8 }));
    EXPECT_EQ(profile.progressions[0].degrees[0], 1000000);
    // 1e300 is beyond the range of float and would turn into infinity if narrowed unchecked.
    EXPECT_TRUE(std::isfinite(profile.bpmMax));
}

TEST(GenreProfileFiles, documentsCopyWinsAndADirectoryIsPassedOver)
{
    const auto folders = freshProfileFolders();
    write(folders.documents.getChildFile("house.json"), R"({"id": "house", "bpmDefault": 121})");
    write(folders.resources.getChildFile("house.json"), R"({"id": "house", "bpmDefault": 126})");
    EXPECT_EQ(loadGenreProfileFrom("house", folders.searchOrder()).bpmDefault, 121.0f);

    // A folder that bears the file's name must not end the search; the resources copy with 93 is
    // still found.
    ASSERT_TRUE(folders.documents.getChildFile("hiphop.json").createDirectory());
    write(folders.resources.getChildFile("hiphop.json"), R"({"id": "hiphop", "bpmDefault": 93})");
    EXPECT_EQ(loadGenreProfileFrom("hiphop", folders.searchOrder()).bpmDefault, 93.0f);

    // Neither folder has an rnb.json, so this is the built-in tempo.
    EXPECT_EQ(loadGenreProfileFrom("rnb", folders.searchOrder()).bpmDefault, 84.0f);
}
