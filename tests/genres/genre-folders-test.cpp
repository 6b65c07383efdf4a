/*
 * Checks how genre texts become folders on disk: the name a text gets, the files placed inside,
 * and what has to stay untouched. The tests work on real files in the sandbox and build their
 * expected paths from genresFolder(), which lies under the studio documents folder. Those that
 * write to disk call ensureGenreFolders() first, since their later steps count, alter or list the
 * folders it makes. The exact count of 22 holds only when no other folder is present under Genres,
 * so a leftover from elsewhere would fail it.
 */
#include "common/paths.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Goes through the raw bytes so that the \r\n line ends reach the comparison unchanged. The result
// of the load is ignored: a missing file gives an empty string, which then shows up as a mismatch
// in the caller.
juce::String fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
}

// Recursive and counting folders as well as files, so even a stray empty folder changes the size.
juce::Array<juce::File> everythingUnder(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFilesAndDirectories, true);
}
} // namespace

TEST(GenreFolders, folderNamesComeFromTheTableOrTheSanitisedText)
{
    EXPECT_EQ(genreFolderName("rnb"), "RnB");
    EXPECT_EQ(genreFolderName("R&B"), "RnB");
    EXPECT_EQ(genreFolderName("my/new genre"), "my-new genre");
    EXPECT_EQ(genreFolderName("my\\new genre"), "my-new genre");
    EXPECT_EQ(genreFolderName("   "), "Trap");
    // Dots, a leading tilde and control characters could climb out of the Genres folder, resolve
    // to a home folder or hide the result. These texts are not cleaned up piece by piece but fall
    // back to the same name as blank text.
    for (const char* unsafe : { "..", ".", "~", "~name", ".hidden", "../..", "\n\t" })
        EXPECT_EQ(genreFolderName(unsafe), "Trap") << unsafe;
    EXPECT_EQ(genreFolderName("a:b*c"), "a-b-c");
}

TEST(GenreFolders, genreFolderUsesTheGenreNameOfTheText)
{
    EXPECT_EQ(genresFolder(), paths::studioDocumentsFolder().getChildFile("Genres"));
    // The text is reduced to a genre id before the folder is chosen, so the long selector label
    // lands in Trap and "uk drill" shares the Drill folder. A text outside the table, such as
    // "Dubstep", gives a lower-case folder name.
    EXPECT_EQ(genreFolder("Hip Hop/Trap/Rap"), genresFolder().getChildFile("Trap"));
    EXPECT_EQ(genreFolder("R&B"), genresFolder().getChildFile("RnB"));
    EXPECT_EQ(genreFolder("Dubstep"), genresFolder().getChildFile("dubstep"));
    EXPECT_EQ(genreFolder("uk drill"), genresFolder().getChildFile("Drill"));
    // isAChildOf is strict: a result equal to the Genres folder itself would fail too, not just
    // one outside it.
    for (const char* unsafe : { "..", "~", "~root", "../../etc", "/etc" })
        EXPECT_TRUE(genreFolder(unsafe).isAChildOf(genresFolder())) << unsafe;
}

TEST(GenreFolders, ensureGenreFoldersMakesTheTwentyTwoFoldersWithExactTexts)
{
    ensureGenreFolders();
    for (const auto& row : GenreTable)
    {
        auto folder = genresFolder().getChildFile(row.folder);
        EXPECT_TRUE(folder.getChildFile("Kits/README.txt").existsAsFile()) << row.id;
        EXPECT_TRUE(folder.getChildFile("Charts/README.txt").existsAsFile()) << row.id;
        EXPECT_TRUE(folder.getChildFile("genre.json").existsAsFile()) << row.id;
        EXPECT_TRUE(folder.getChildFile("topsongs.json").existsAsFile()) << row.id;
        EXPECT_FALSE(folder.getChildFile("MIDI").exists()) << row.id;
    }
    // Not recursive, so Kits and Charts are not counted. Equality also catches a surplus folder,
    // which the loop over the table would miss.
    EXPECT_EQ(genresFolder().findChildFiles(juce::File::findDirectories, false).size(), 22);

    auto rnb = genresFolder().getChildFile("RnB");
    EXPECT_EQ(fileBytes(rnb.getChildFile("Kits/README.txt")),
              "Drop drum kit folders or one-shot WAVs for R&B here.\r\n"
              "VELTOR Tromz prefers these samples when this genre is selected.\r\n"
              "Supported: .wav .aif .aiff .flac\r\n");
    // The dash is written as its three UTF-8 bytes, and CharPointer_UTF8 makes juce::String decode
    // them instead of taking them as plain ASCII.
    EXPECT_EQ(fileBytes(rnb.getChildFile("Charts/README.txt")),
              juce::String(juce::CharPointer_UTF8(
                  "Chart / climate snapshots for R&B.\r\n"
                  "Updated when you run CHARTS. Learning improves loops and melodies over time\r\n"
                  "using stylistic hints (BPM, energy, density) \xe2\x80\x94 never copies copyrighted melodies.\r\n")));

    juce::MemoryBlock raw;
    ASSERT_TRUE(rnb.getChildFile("Charts/README.txt").loadFileAsData(raw));
    // 0xEF is the first byte of a UTF-8 byte-order mark. The cast to unsigned char matters: with a
    // signed char the byte would compare as -17 and the check could never fail.
    EXPECT_NE(static_cast<const unsigned char*>(raw.getData())[0], 0xEF) << "no byte-order mark";

    auto genreJson = juce::JSON::parse(fileBytes(genresFolder().getChildFile("Pop/genre.json")));
    ASSERT_TRUE(genreJson.isObject());
    auto* object = genreJson.getDynamicObject();
    const auto& properties = object->getProperties();
    ASSERT_EQ(properties.size(), 6);
    // JUCE keeps properties in the order they were parsed, so this pins the order of the keys in
    // the file, not only their presence.
    const char* keys[] = { "family", "label", "folder", "updatedMs", "learnCount", "note" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(properties.getName(i).toString(), keys[i]);
    EXPECT_EQ(genreJson["family"].toString(), "pop");
    EXPECT_EQ(genreJson["label"].toString(), "Pop");
    EXPECT_EQ(genreJson["folder"].toString(), "Pop");
    // A missing key would also convert to 0, here and for learnCount; the loop over the key names
    // rules that out.
    EXPECT_EQ(static_cast<juce::int64>(genreJson["updatedMs"]), 0);
    EXPECT_EQ(static_cast<int>(genreJson["learnCount"]), 0);
    EXPECT_EQ(genreJson["note"].toString(), "Stylistic climate learning only. Does not store or copy melodies.");
    EXPECT_FALSE(fileBytes(genresFolder().getChildFile("Pop/genre.json")).containsChar('\n'));

    // The folder name and the id differ for this genre, which shows that "family" holds the id.
    auto topSongs = juce::JSON::parse(fileBytes(genresFolder().getChildFile("Drum-and-Bass/topsongs.json")));
    EXPECT_EQ(topSongs["family"].toString(), "dnb");
    // The size of a var that is not an array is 0 as well, so the type is checked first.
    EXPECT_TRUE(topSongs["songs"].isArray());
    EXPECT_EQ(topSongs["songs"].size(), 0);
}

TEST(GenreFolders, ensureGenreFolderMakesAnUnknownGenreAndNothingForBlankText)
{
    ensureGenreFolders();
    // genreFolderName turns blank text into "Trap", but here blank text is expected to add no
    // folder.
    ensureGenreFolder("   ");
    EXPECT_EQ(genresFolder().findChildFiles(juce::File::findDirectories, false).size(), 22);

    ensureGenreFolder("Dubstep");
    auto dubstep = genresFolder().getChildFile("dubstep");
    EXPECT_TRUE(dubstep.getChildFile("Charts").isDirectory());
    // The folder is lower-case while the README uses the label, "Dubstep".
    EXPECT_TRUE(fileBytes(dubstep.getChildFile("Kits/README.txt")).startsWith("Drop drum kit folders or one-shot WAVs for Dubstep here.\r\n"));
    EXPECT_EQ(juce::JSON::parse(fileBytes(dubstep.getChildFile("genre.json")))["folder"].toString(), "dubstep");
}

TEST(GenreFolders, unsafeGenreTextsCreateNothingOutsideOrInsideTheGenresFolder)
{
    ensureGenreFolders();
    const auto documents = paths::studioDocumentsFolder();
    // Counted after the 22 folders exist, so falling back to Trap adds nothing and any increase
    // means a new file or folder.
    const auto before = everythingUnder(sandbox::root()).size();
    for (const char* unsafe : { "..", ".", "~", "~name", "../escape", ".hidden", "~/x" })
    {
        // createGenreFolder is called with this lock held here and in the overwrite test.
        // juce::CriticalSection is re-entrant, so the same thread may take it again inside either
        // call.
        const juce::ScopedLock hold(genreFolderLock());
        ensureGenreFolder(unsafe);
        createGenreFolder(unsafe);
    }
    EXPECT_EQ(everythingUnder(sandbox::root()).size(), before);
    EXPECT_FALSE(documents.getChildFile("Kits").exists());
    // The path is joined as text because getChildFile("~") would treat the tilde as an absolute
    // path and look at the home folder instead.
    EXPECT_FALSE(juce::File(sandbox::root().getFullPathName() + "/~").exists());
    EXPECT_FALSE(juce::File(genresFolder().getFullPathName() + "/~").exists());
}

TEST(GenreFolders, existingFilesAreNeverOverwritten)
{
    ensureGenreFolders();
    auto house = genresFolder().getChildFile("House");
    const juce::File files[] = { house.getChildFile("Kits/README.txt"), house.getChildFile("genre.json"),
                                 house.getChildFile("topsongs.json"), house.getChildFile("Charts/README.txt") };
    for (const auto& file : files)
        ASSERT_TRUE(file.replaceWithText("user text"));

    {
        const juce::ScopedLock hold(genreFolderLock());
        createGenreFolder("house");
    }
    ensureGenreFolder("House");
    for (const auto& file : files)
        EXPECT_EQ(fileBytes(file), "user text") << file.getFullPathName();

    // Files are filled in one by one: a genre folder that already exists still gets back the
    // single file it lacks.
    ASSERT_TRUE(house.getChildFile("genre.json").deleteFile());
    ensureGenreFolder("house");
    EXPECT_TRUE(juce::JSON::parse(fileBytes(house.getChildFile("genre.json"))).isObject());
}

TEST(GenreFolders, listKitFoldersIsSortedAndEmptyWithoutAGenresFolder)
{
    ensureGenreFolders();
    auto kits = listKitFolders();
    ASSERT_GE(kits.size(), 22);
    // Every entry is named Kits, so the order is that of the parent folders. Strict less-than also
    // rejects duplicates.
    for (int i = 1; i < kits.size(); ++i)
        EXPECT_LT(kits[i - 1].getParentDirectory().getFileName(), kits[i].getParentDirectory().getFileName());
    for (const auto& kit : kits)
        EXPECT_EQ(kit.getFileName(), "Kits");

    // A genre folder whose Kits is a file, not a folder, is left out.
    auto odd = genresFolder().getChildFile("AAA odd");
    // create() makes the missing parent folder as well as the empty file.
    ASSERT_TRUE(odd.getChildFile("Kits").create());
    EXPECT_FALSE(listKitFolders().contains(odd.getChildFile("Kits")));

    const juce::String home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    auto empty = sandbox::freshFolder("empty-home");
    // Points the folder lookup at a home without a Genres folder. The check that follows is an
    // EXPECT, not an ASSERT, so the old HOME is put back even when it fails; an early return would
    // leave later tests in the empty home.
    setenv("HOME", empty.getFullPathName().toRawUTF8(), 1);
    EXPECT_TRUE(listKitFolders().isEmpty());
    setenv("HOME", home.toRawUTF8(), 1);
}
