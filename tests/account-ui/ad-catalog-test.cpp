/*
 * Follows ads from single JSON entries to whole folders, merged catalogs and the pictures that
 * ship with the program. Entries are read against real files in fresh sandbox folders, because a
 * file that is missing or lies outside its ads folder makes the entry invalid. Later tests build
 * on that: a folder is read through its ads.json or by scanning, two catalogs are merged, and the
 * shipped catalog is turned into playlists.
 */
#include "account-ui/ad-catalog.h"
#include "account-ui/ad-playlist.h"
#include "ad-fixtures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
juce::var parsed(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

// Empty when the entry is refused, so callers check has_value before they look at the fields.
std::optional<AdEntry> readEntry(const juce::File& adsFolder, const char* json)
{
    return ads::readCatalogEntry(parsed(json), adsFolder);
}
} // namespace

TEST(AdCatalogEntry, takesItsValuesFromTheCatalogWithTheirLimitsAndDefaults)
{
    const auto folder = sandbox::freshFolder("catalog-values");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Pictures/promo.png")));

    struct Row
    {
        const char* json;
        float durationSec;
        float frequency;
        int bpmMin;
        int bpmMax;
    };
    // The first row shows the defaults. The second exceeds the upper limits: 500 seconds become
    // 120, and a bpmMin of 900 becomes 300 while bpmMax stops at 400. The third goes below the
    // lower ones, where a bpmMax of 0 ends as 300, not as 0. The last lies within all limits and
    // passes unchanged.
    const Row rows[] = {
        { R"({"file": "Pictures/promo.png"})", 1.0f, 0.1f, 0, 300 },
        { R"({"file": "Pictures/promo.png", "durationSec": 500, "frequency": 99, "bpmMin": 900, "bpmMax": 999})", 120.0f, 20.0f, 300, 400 },
        { R"({"file": "Pictures/promo.png", "durationSec": 0.2, "frequency": 0, "bpmMin": -5, "bpmMax": 0})", 1.0f, 0.1f, 0, 300 },
        { R"({"file": "Pictures/promo.png", "durationSec": 6.5, "frequency": 2, "bpmMin": 120, "bpmMax": 160})", 6.5f, 2.0f, 120, 160 },
    };
    for (const auto& row : rows)
    {
        // Names the JSON of the failing row, since the checks below are shared by all rows.
        SCOPED_TRACE(row.json);
        const auto entry = readEntry(folder, row.json);
        ASSERT_TRUE(entry.has_value());
        EXPECT_FLOAT_EQ(entry->durationSec, row.durationSec);
        EXPECT_FLOAT_EQ(entry->frequency, row.frequency);
        EXPECT_EQ(entry->bpmMin, row.bpmMin);
        EXPECT_EQ(entry->bpmMax, row.bpmMax);
    }
}

TEST(AdCatalogEntry, readsIdTitleTargetingKindAndTheFullPath)
{
    const auto folder = sandbox::freshFolder("catalog-fields");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Pictures/promo.png")));
    ASSERT_TRUE(adfixtures::writeOpaque(folder.getChildFile("Videos/clip.mp4")));

    // The link and the genres are trimmed and the genres lower-cased, while the title keeps its
    // spaces. The emotions are given as plain text instead of a list, which is read as no emotion
    // targeting.
    const auto picture = readEntry(folder, R"({"file": "Pictures/promo.png", "title": " Promo ", "priority": true,
        "link": "  https://shop.example/deal  ", "genres": [" Trap ", "DRILL"], "emotions": "dark"})");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->id, "promo");
    EXPECT_EQ(picture->file, folder.getChildFile("Pictures/promo.png").getFullPathName());
    EXPECT_EQ(picture->title, " Promo ");
    EXPECT_TRUE(picture->priority);
    EXPECT_EQ(picture->link, "https://shop.example/deal");
    EXPECT_EQ(picture->genres, juce::StringArray({ "trap", "drill" }));
    EXPECT_TRUE(picture->emotions.isEmpty());
    EXPECT_FALSE(picture->isVideo);

    // The kind is compared without regard to case and can make a video of a .png file.
    const auto byKind = readEntry(folder, R"({"id": "forced", "file": "Pictures/promo.png", "kind": "VIDEO"})");
    ASSERT_TRUE(byKind.has_value());
    EXPECT_EQ(byKind->id, "forced");
    EXPECT_TRUE(byKind->isVideo);
    // The other way round the extension wins: an .mp4 stays a video although its kind says
    // picture.
    const auto byExtension = readEntry(folder, R"({"file": "Videos/clip.mp4", "kind": "picture"})");
    ASSERT_TRUE(byExtension.has_value());
    EXPECT_TRUE(byExtension->isVideo);
}

TEST(AdCatalogEntry, refusesFilesOutsideItsAdsFolderMissingFilesAndDisabledAds)
{
    const auto root = sandbox::freshFolder("catalog-refusals");
    const auto folder = root.getChildFile("Ads");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Pictures/promo.png")));
    // The files outside the folder really exist, so their entries are refused for where they lie
    // and not because nothing is there.
    ASSERT_TRUE(adfixtures::writePicture(root.getChildFile("outside.png")));
    ASSERT_TRUE(root.getChildFile("elsewhere").createDirectory());
    ASSERT_TRUE(adfixtures::writePicture(root.getChildFile("elsewhere/linked.png")));
    // Makes "Linked" inside the ads folder point to "elsewhere" outside it. The path
    // "Linked/linked.png" looks as if it stayed inside, so the refusal shows that links are
    // followed before the location is judged.
    ASSERT_TRUE(root.getChildFile("elsewhere").createSymbolicLink(folder.getChildFile("Linked"), true));

    const juce::String outsideAbsolute = root.getChildFile("outside.png").getFullPathName();
    // Besides the paths that leave the folder, the rows cover a file that is missing, a folder in
    // place of a file, an empty name, a disabled ad and an entry that is an array instead of an
    // object.
    const juce::String refused[] = {
        R"({"file": "../outside.png"})",
        R"({"file": "Pictures/../../outside.png"})",
        "{\"file\": \"" + outsideAbsolute + "\"}",
        R"({"file": "~/outside.png"})",
        R"({"file": "Linked/linked.png"})",
        R"({"file": "Pictures/missing.png"})",
        R"({"file": "Pictures"})",
        R"({"file": ""})",
        R"({"file": "Pictures/promo.png", "enabled": false})",
        R"(["Pictures/promo.png"])",
    };
    for (const auto& json : refused)
    {
        SCOPED_TRACE(json);
        EXPECT_FALSE(ads::readCatalogEntry(juce::JSON::parse(json), folder).has_value());
    }
    // In the JSON the doubled backslash stands for one, so a path written in the Windows manner is
    // accepted as well. It also shows that the good file passes in this same folder.
    EXPECT_TRUE(readEntry(folder, R"({"file": "Pictures\\promo.png", "enabled": true})").has_value());
}

TEST(AdCatalogEntry, keepsOnlyHttpsLinksAndLoopbackHttp)
{
    const auto folder = sandbox::freshFolder("catalog-links");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("a.png")));
    // The second value is what must be left of the link. The scheme is matched without regard to
    // case but kept as written; plain http passes for the loopback address alone, and an address
    // without a host or with shell characters is dropped.
    const std::pair<const char*, const char*> rows[] = {
        { "https://shop.example/a?b=c", "https://shop.example/a?b=c" },
        { "HTTPS://shop.example", "HTTPS://shop.example" },
        { "HTTP://shop.example", "" },
        { "http://127.0.0.1:8080/ad", "http://127.0.0.1:8080/ad" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "https://shop.example/$(touch x)", "" },
        { "https://", "" },
        { "shop.example", "" },
    };
    for (const auto& [link, kept] : rows)
    {
        SCOPED_TRACE(link);
        auto element = parsed(R"({"file": "a.png"})");
        // Set as a property instead of being pasted into the JSON text, so no link needs escaping.
        element.getDynamicObject()->setProperty("link", link);
        const auto entry = ads::readCatalogEntry(element, folder);
        // A bad link costs the ad its link, not its place in the catalog.
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->link, kept);
    }
}

TEST(AdCatalogFolder, readsAdsJsonInOrderAndScansTheSubfoldersWithoutOne)
{
    const auto folder = sandbox::freshFolder("catalog-folder");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Pictures/b.png")));
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Pictures/a.jpg")));
    ASSERT_TRUE(adfixtures::writeOpaque(folder.getChildFile("Pictures/notes.txt")));
    ASSERT_TRUE(adfixtures::writeOpaque(folder.getChildFile("Videos/clip.MP4")));
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Videos/clip.png")));
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("Priority/top.png")));

    const auto scanned = ads::loadCatalogFile(folder);
    // The order is pictures, videos, then priority, by name within each folder, and the ids join
    // folder and file name. The text file is skipped, and clip.png is left out because it is the
    // still of the video beside it.
    EXPECT_EQ(adfixtures::idsOf(scanned), juce::StringArray({ "Pictures-a", "Pictures-b", "Videos-clip", "Priority-top" }));
    ASSERT_EQ(scanned.size(), 4u);
    EXPECT_TRUE(scanned[2].isVideo);
    EXPECT_EQ(scanned[2].title, "clip");
    const auto& priority = scanned[3];
    EXPECT_TRUE(priority.priority);
    EXPECT_FLOAT_EQ(priority.durationSec, 10.0f);
    EXPECT_FLOAT_EQ(priority.frequency, 2.0f);
    EXPECT_EQ(priority.bpmMin, 0);
    EXPECT_EQ(priority.bpmMax, 300);
    // Scanned files have defaults of their own: 8 seconds and frequency 1, where a catalog entry
    // without values gets 1 second and 0.1.
    EXPECT_FLOAT_EQ(scanned[0].durationSec, 8.0f);
    EXPECT_FLOAT_EQ(scanned[0].frequency, 1.0f);

    // Text that is not JSON counts as no catalog at all, so the folder is scanned as before.
    folder.getChildFile("ads.json").replaceWithText("{not json");
    EXPECT_EQ(scanned.size(), ads::loadCatalogFile(folder).size());

    // Entries that are no object or whose file is gone are passed over without losing the rest.
    // The order is now that of the catalog, b before a, and the ids have no folder prefix.
    ASSERT_TRUE(adfixtures::writeCatalog(folder, { R"({"file": "Pictures/b.png"})", R"("not an object")",
                                                   R"({"file": "Pictures/gone.png"})", R"({"file": "Pictures/a.jpg"})" }));
    EXPECT_EQ(adfixtures::idsOf(ads::loadCatalogFile(folder)), juce::StringArray({ "b", "a" }));

    // This is valid JSON, but "ads" is an object instead of a list. The catalog then counts as
    // present and empty, so the pictures in the folder are not scanned.
    folder.getChildFile("ads.json").replaceWithText(R"({"ads": {"file": "Pictures/b.png"}})");
    EXPECT_TRUE(ads::loadCatalogFile(folder).empty());
    EXPECT_TRUE(ads::loadCatalogFile(folder.getChildFile("missing")).empty());
}

TEST(AdCatalogFolder, listsOnlyPictureKindsThatDecode)
{
    const auto extensions = ads::pictureExtensions();
    EXPECT_EQ(extensions, juce::StringArray({ ".png", ".jpg", ".jpeg", ".gif" }));

    // A .webp is not among the listed extensions, so the scan leaves it out by its name alone.
    const auto folder = sandbox::freshFolder("catalog-webp");
    ASSERT_TRUE(adfixtures::writeOpaque(folder.getChildFile("Pictures/modern.webp")));
    EXPECT_TRUE(ads::scanMediaFolder(folder, "Pictures", false).empty());
    // The kind of file is judged by its extension, ignoring case; these files need not exist.
    EXPECT_TRUE(ads::isVideoFile(juce::File("/a/b.WebM")));
    EXPECT_FALSE(ads::isVideoFile(juce::File("/a/b.png")));
}

TEST(AdCatalogMerge, theLaterCatalogWinsInItsOwnPosition)
{
    const auto entry = [](const char* id, const char* file)
    {
        AdEntry made;
        made.id = id;
        made.file = file;
        return made;
    };
    // Entries without an id are matched by their file path, so the last one here and the last one
    // below count as the same ad.
    const std::vector<AdEntry> builtIn { entry("shared", "/built/shared.png"), entry("only-built", "/built/b.png"),
                                         entry("", "/same/file.png") };
    const std::vector<AdEntry> user { entry("first", "/user/f.png"), entry("shared", "/user/shared.png"),
                                      entry("", "/same/file.png") };
    const auto merged = ads::mergeCatalogs(builtIn, user);
    // Six entries minus two replaced ones. The built-in "shared" gives up its first place, and the
    // user's version appears after "first", where the user's catalog has it.
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0].id, "only-built");
    EXPECT_EQ(merged[1].id, "first");
    EXPECT_EQ(merged[2].file, "/user/shared.png");
    EXPECT_EQ(merged[3].file, "/same/file.png");
}

TEST(AdCatalogFolder, findsTheBuiltInFolderNearestTheProgramThenBesideTheWorkingFolder)
{
    const auto root = sandbox::freshFolder("built-in-search");
    const auto program = root.getChildFile("a/b/c/bin");
    ASSERT_TRUE(program.createDirectory());
    const auto working = root.getChildFile("work");
    ASSERT_TRUE(working.createDirectory());
    // Nothing has been created yet, so neither search may find a folder.
    EXPECT_FALSE(ads::findBuiltInAdsFolder(program, working).has_value());

    // The working folder is the last resort, used while no folder above the program has ads.
    ASSERT_TRUE(working.getChildFile("Version 2/Resources/Ads").createDirectory());
    EXPECT_EQ(ads::findBuiltInAdsFolder(program, working), working.getChildFile("Version 2/Resources/Ads"));
    // Two levels above the program's parent folder, yet it comes before the working folder.
    ASSERT_TRUE(root.getChildFile("a/Ads").createDirectory());
    EXPECT_EQ(ads::findBuiltInAdsFolder(program, working), root.getChildFile("a/Ads"));
    // Being nearer to the program, a/b wins over a. Within the same folder Resources/Ads is taken
    // before a plain Ads.
    ASSERT_TRUE(root.getChildFile("a/b/Ads").createDirectory());
    ASSERT_TRUE(root.getChildFile("a/b/Resources/Ads").createDirectory());
    EXPECT_EQ(ads::findBuiltInAdsFolder(program, working), root.getChildFile("a/b/Resources/Ads"));
}

TEST(AdCatalogFolder, preparesTheUserFoldersAndKeepsAnEditedReadme)
{
    // The Ads folder itself does not exist yet, so ensureAdFolders has to create it along with its
    // subfolders.
    const auto folder = sandbox::freshFolder("user-ads").getChildFile("Ads");
    ads::ensureAdFolders(folder);
    for (const auto* subfolder : { "Pictures", "Videos", "Priority" })
        EXPECT_TRUE(folder.getChildFile(subfolder).isDirectory()) << subfolder;
    const auto readme = folder.getChildFile("README.txt").loadFileAsString();
    EXPECT_TRUE(readme.startsWith(juce::String::fromUTF8("VELTOR Tromz \xe2\x80\x94 Ad drop folders\r\n")));
    EXPECT_TRUE(readme.contains("\r\n" + juce::String::repeatedString("=", 32) + "\r\n"));
    EXPECT_TRUE(readme.contains("python3 Tools/ads_manager.py interactive"));
    EXPECT_TRUE(readme.contains("Priority ads are shown to ALL users. Click an ad to open its link."));

    // A second call on folders already prepared must leave the user's text alone, since it may run
    // at every start of the banner.
    folder.getChildFile("README.txt").replaceWithText("mine");
    ads::ensureAdFolders(folder);
    EXPECT_EQ(folder.getChildFile("README.txt").loadFileAsString(), "mine");
}

TEST(BuiltInAds, theStudiosHousePicturesShipBesideTheProgramAndPlayForEveryGenre)
{
    // Test programs run beside the build's Resources folder, as the installed program does.
    const auto folder = ads::findBuiltInAdsFolder(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory(),
                                                  sandbox::root());
    ASSERT_TRUE(folder.has_value());
    const auto catalog = ads::loadCatalogFile(*folder);
    // Keeps the loop below from passing on an empty catalog.
    ASSERT_GE(catalog.size(), 2u);
    for (const auto& entry : catalog)
    {
        SCOPED_TRACE(entry.file);
        EXPECT_FALSE(entry.isVideo);
        EXPECT_TRUE(entry.enabled);
        // Decodes each file for real, because a catalog entry is accepted without its picture
        // being looked into.
        const auto picture = juce::ImageFileFormat::loadFrom(juce::File(entry.file));
        ASSERT_TRUE(picture.isValid());
        // The banner's picture area in the window's first size: shown unscaled there.
        EXPECT_EQ(picture.getWidth(), 1004);
        EXPECT_EQ(picture.getHeight(), 116);
    }
    for (const char* genre : { "trap", "rnb", "country", "house" })
    {
        // The state starts from the same value for each genre, so the playlists do not depend on
        // the order of the genres. As many slots as ads means that no ad was filtered out by its
        // targeting.
        uint64_t state = 0xADADC0DE;
        EXPECT_EQ(ads::buildPlaylist(catalog, AdContext { genre, "happy", 100 }, state).size(), catalog.size()) << genre;
    }
}
