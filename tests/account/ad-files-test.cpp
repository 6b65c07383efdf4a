/*
 * Checks the file side of ad downloads: which manifest paths map to a file in the ads folder, how
 * a download address is built, and when a download may replace a file. Paths are tested as text
 * first and then with real symbolic links, because a harmless-looking name can still resolve to a
 * place outside. Downloads run against a loopback server with replies that are too long, too
 * short, missing or redirected.
 */
#include "account/ad-files.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(AdFiles, manifestPathsStayInsideTheAdsFolder)
{
    const auto ads = sandbox::freshFolder("ads");
    // Backslashes count as separators, so the Windows spelling of a climb out of the folder is
    // refused like the other one. The names ads.json and push_state.json are refused, the former
    // in a subfolder and in capitals too, so a manifest cannot replace those files. A path ending
    // in a slash names no file and is refused.
    const struct
    {
        const char* path;
        const char* inside; // empty = refused
    } cases[] = {
        { "Pictures/a.png", "Pictures/a.png" },
        { "Pictures\\b.png", "Pictures/b.png" },
        { "./Videos//c.mp4", "Videos/c.mp4" },
        { "New/Deeper/d.png", "New/Deeper/d.png" },
        { "../outside.png", "" },
        { "Pictures/../../outside.png", "" },
        { "Pictures\\..\\..\\outside.png", "" },
        { "/tmp/x.png", "" },
        { "\\tmp\\x.png", "" },
        { "~/x.png", "" },
        { "", "" },
        { "Pictures/", "" },
        { "ads.json", "" },
        { "Pictures/ADS.JSON", "" },
        { "push_state.json", "" },
        { "Pictures/bad\nname.png", "" },
    };
    for (const auto& c : cases)
    {
        const auto target = adfiles::targetWithin(ads, c.path);
        if (*c.inside == 0)
            EXPECT_FALSE(target.has_value()) << c.path;
        else
            EXPECT_EQ(target.value_or(juce::File()), ads.getChildFile(c.inside)) << c.path;
    }
}

TEST(AdFiles, aLinkInsideTheAdsFolderCannotLeadOutside)
{
    const auto ads = sandbox::freshFolder("ads");
    const auto outside = sandbox::freshFolder("outside");
    // The call is made on the link's target, and its argument is the link to create: Pictures in
    // the ads folder leads to the outside folder.
    ASSERT_TRUE(outside.createSymbolicLink(ads.getChildFile("Pictures"), true));
    ASSERT_TRUE(outside.getChildFile("a.png").replaceWithText("theirs"));
    ASSERT_TRUE(outside.getChildFile("a.png").createSymbolicLink(ads.getChildFile("b.png"), true));
    ASSERT_TRUE(ads.getChildFile("Videos").createDirectory());
    ASSERT_TRUE(ads.getChildFile("Videos/c.mp4").replaceWithText("ours"));
    ASSERT_TRUE(ads.getChildFile("Videos/c.mp4").createSymbolicLink(ads.getChildFile("d.mp4"), true));
    // A link back to the ads folder itself. The link alone names the folder, not a file in it, and
    // is refused, while a file reached through it is still inside.
    ASSERT_TRUE(ads.createSymbolicLink(ads.getChildFile("Self"), true));

    EXPECT_FALSE(adfiles::targetWithin(ads, "Pictures/a.png").has_value());
    // Neither the subfolder nor the file exists, so the check has to follow the link in the part
    // of the path that does exist.
    EXPECT_FALSE(adfiles::targetWithin(ads, "Pictures/new/x.png").has_value());
    EXPECT_FALSE(adfiles::targetWithin(ads, "b.png").has_value());
    EXPECT_FALSE(adfiles::targetWithin(ads, "Self").has_value());
    // Being a link is no reason for refusal: this one ends at Videos/c.mp4, within the folder.
    EXPECT_TRUE(adfiles::targetWithin(ads, "d.mp4").has_value());
    EXPECT_TRUE(adfiles::targetWithin(ads, "Self/e.png").has_value());
}

TEST(AdFiles, fileUrlsJoinBaseAndPathWithExactlyOneSlash)
{
    // Spaces, question marks, hashes and non-ASCII bytes are percent-escaped, so a question mark
    // in a file name does not start a query. An escape already present is kept: %20 does not
    // become %2520.
    const struct
    {
        const char* base;
        const char* path;
        const char* url;
    } cases[] = {
        { "https://cdn.test/Ads/", "/Pictures/a.png", "https://cdn.test/Ads/Pictures/a.png" },
        { "https://cdn.test/Ads", "Pictures/a.png", "https://cdn.test/Ads/Pictures/a.png" },
        { "https://cdn.test/Ads//", "Pictures\\a.png", "https://cdn.test/Ads/Pictures/a.png" },
        { "https://cdn.test/Ads", "Pictures/my ad?#.png", "https://cdn.test/Ads/Pictures/my%20ad%3F%23.png" },
        { "https://cdn.test/Ads", "Pictures/caf\xc3\xa9.png", "https://cdn.test/Ads/Pictures/caf%C3%A9.png" },
        { "https://cdn.test/Ads", "Pictures/already%20escaped.png", "https://cdn.test/Ads/Pictures/already%20escaped.png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(adfiles::fileUrl(c.base, juce::String::fromUTF8(c.path)), c.url) << c.path;
}

TEST(AdFiles, aDownloadReplacesTheOldFileOnlyWhenItsWholeBodyArrived)
{
    loopback::HttpServer server;
    const std::string image = "0123456789";
    server.route("GET", "/ten", loopback::ok(image));
    server.route("GET", "/missing", { 404, {}, "not here", true });
    server.route("GET", "/moved", { 302, { { "Location", "/ten" } }, "redirect body", true });
    const auto url = [&](const char* path) { return juce::String(server.baseUrl() + path); };

    const auto folder = sandbox::freshFolder("download");
    const auto target = folder.getChildFile("a.png");
    const struct
    {
        const char* path;
        // 0 means that the manifest gives no size, which leaves maximumBytes as the bound on the
        // length.
        juce::int64 listedSize;
        juce::int64 maximumBytes;
        bool arrives;
    } cases[] = {
        { "/ten", 9, 1000, false },   // longer than listed: stopped at the listed size
        { "/ten", 11, 1000, false },  // ended early
        { "/ten", 0, 5, false },      // over the cap of an unsized file
        { "/ten", 20, 10, false },    // listed beyond the cap
        { "/missing", 0, 1000, false },
        { "/moved", 10, 1000, true }, // the redirect's own body never lands in the file
        { "/ten", 0, 10, true },
    };
    for (const auto& c : cases)
    {
        // Written anew for each row, so that a picture left by an earlier row cannot pass for a
        // new download.
        ASSERT_TRUE(target.replaceWithText("old"));
        EXPECT_EQ(adfiles::download(url(c.path), target, c.listedSize, c.maximumBytes), c.arrives) << c.path;
        // A failed download must leave the old text in place, not an empty or partial file.
        EXPECT_EQ(target.loadFileAsString(), c.arrives ? juce::String(image) : "old") << c.path << " " << c.listedSize;
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1)
            << c.path;
        // Counts hidden files too, so a temporary file left behind under a hidden name would be
        // noticed.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1) << c.path;
    }
}

TEST(AdFiles, plainHttpDownloadsAreRefusedBeyondLoopback)
{
    const auto target = sandbox::freshFolder("plain").getChildFile("a.png");
    EXPECT_FALSE(adfiles::download("http://ads.example.test/a.png", target, 0, 1000));
    EXPECT_FALSE(target.exists());
}
