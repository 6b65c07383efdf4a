/*
 * Runs whole ad syncs against a loopback server that serves both the manifest and the files it
 * lists. A sync reads its push address, fetches the manifest, downloads the files it needs and
 * records the version in push_state.json. The tests look at three things: the result message, the
 * files on disk and the server's request log, which shows what was asked for and not just what was
 * kept. The fixture clears the folder and configuration before each test. The hourly schedule is
 * checked separately with fixed times.
 */
#include "account/ad-sync.h"
#include "account/ad-sync-settings.h"
#include "message-loop.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The extra text goes in as it is between two properties, so it must begin with a comma and be
// valid JSON after that.
loopback::Reply manifest(int version, const std::string& files, const std::string& extra = {})
{
    return loopback::ok(R"({"adsVersion":)" + std::to_string(version) + R"(,"updated":"2026-12-01")" + extra
                        + R"(,"files":[)" + files + "]}");
}

// The path is not escaped, so it must not hold quotes or backslashes.
std::string entry(const std::string& path, long long size)
{
    return R"({"path":")" + path + R"(","size":)" + std::to_string(size) + "}";
}

// Every test starts with no Ads folder, no push configuration and the manifest on the
// loopback server at /Ads/push.json.
class AdSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AdSync::adsFolder().deleteRecursively();
        AdSync::pushConfigFile().deleteFile();
        // Tests write the configuration file directly, which needs its folder to exist.
        AdSync::pushConfigFile().getParentDirectory().createDirectory();
    }

    std::string pushUrl() const { return server.baseUrl() + "/Ads/push.json"; }
    juce::File ad(const char* path) const { return AdSync::adsFolder().getChildFile(path); }
    // Gives a void value when the file is missing or is not JSON, and a version read from that
    // comes out as 0.
    juce::var pushState() const { return juce::JSON::parse(ad("push_state.json").loadFileAsString()); }

    // Must be declared before the variable below: members are initialised in order of declaration,
    // and the variable's value needs the server's address.
    loopback::HttpServer server;
    accounttests::ScopedVariable variable { adsyncsettings::kPushUrlVariable, pushUrl() };
};
} // namespace

TEST_F(AdSyncTest, pushConfigTurnsPushOffOnlyWithAFalseEnabled)
{
    // False, the text "false" and the number 0 turn push off. A null, a missing key, broken JSON
    // or a list where an object belongs leaves it on.
    const struct
    {
        const char* config;
        bool enabled;
    } cases[] = {
        { R"({"enabled": false})", false }, { R"({"enabled": "false"})", false }, { R"({"enabled": 0})", false },
        { R"({"enabled": true})", true },   { R"({"enabled": null})", true },     { R"({"pushUrl": "x"})", true },
        { "not json", true },               { "[false]", true },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(AdSync::pushConfigFile().replaceWithText(c.config));
        EXPECT_EQ(AdSync::isPushEnabled(), c.enabled) << c.config;
    }
    AdSync::pushConfigFile().deleteFile();
    EXPECT_TRUE(AdSync::isPushEnabled());
}

TEST_F(AdSyncTest, disabledPushMakesNoRequest)
{
    // The manifest is available, so the zero requests at the end come from the setting and not
    // from a missing route.
    server.route("GET", "/Ads/push.json", manifest(1, entry("Pictures/a.png", 0)));
    ASSERT_TRUE(AdSync::pushConfigFile().replaceWithText(R"({"enabled": false})"));
    const auto result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.message, "Push ads disabled");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AdSyncTest, aPushUrlOfSpacesMeansNoneEvenWhenTheConfigNamesOne)
{
    // The configuration names a working address, so falling back to it would show up as a request.
    ASSERT_TRUE(AdSync::pushConfigFile().replaceWithText(R"({"pushUrl": ")" + pushUrl() + R"("})"));
    const accounttests::ScopedVariable spaces(adsyncsettings::kPushUrlVariable, "   ");
    const auto result = AdSync::sync();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "No push URL configured");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AdSyncTest, theConfigNamesThePushUrlWhenTheEnvironmentDoesNot)
{
    // The single entry is an empty object without a path. It is skipped, and the sync still
    // succeeds.
    server.route("GET", "/Ads/push.json", manifest(1, "{}"));
    // The spaces around the address inside the quotes must be trimmed before it is used.
    ASSERT_TRUE(AdSync::pushConfigFile().replaceWithText(R"({"pushUrl": " )" + pushUrl() + R"( "})"));
    const accounttests::ScopedVariable cleared(adsyncsettings::kPushUrlVariable, "");
    // An absent variable lets the configuration decide, unlike the blank one in the test above.
    unsetenv(adsyncsettings::kPushUrlVariable);
    EXPECT_TRUE(AdSync::sync().ok);
    EXPECT_EQ(server.requestsTo("/Ads/push.json").size(), 1u);
}

TEST_F(AdSyncTest, filesComeFromTheManifestsFolderAndUnsafePathsAreSkipped)
{
    // One good entry among five: the others climb out of the folder, start at the root, name a
    // reserved file or are not an object at all.
    server.route("GET", "/Ads/push.json",
                 manifest(3, entry("Pictures/a.png", 3) + "," + entry("../outside.png", 3) + "," + entry("/tmp/x.png", 3)
                                 + "," + entry("ads.json", 2) + "," + "17"));
    server.route("GET", "/Ads/Pictures/a.png", loopback::ok("png"));
    // The refused files are served too, so a sync that asked for one would get it and be caught by
    // the request count or the file checks.
    server.route("GET", "/outside.png", loopback::ok("bad"));
    server.route("GET", "/tmp/x.png", loopback::ok("bad"));
    server.route("GET", "/Ads/ads.json", loopback::ok("{}"));

    const auto result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.adsVersion, 3);
    EXPECT_EQ(result.message, "Pushed 1 ad file(s) v3");
    EXPECT_EQ(ad("Pictures/a.png").loadFileAsString(), "png");
    // All three folders are created, although just one of them receives a file.
    for (const auto* folder : { "Pictures", "Videos", "Priority" })
        EXPECT_TRUE(ad(folder).isDirectory()) << folder;
    // One request for the manifest and one for the picture.
    ASSERT_EQ(server.requestCount(), 2u);
    const auto fetch = server.requests().back();
    EXPECT_EQ(fetch.path, "/Ads/Pictures/a.png");
    EXPECT_EQ(fetch.header("User-Agent"), "VELTORTromz/2.0 (ad sync)");
    EXPECT_EQ(fetch.header("Accept"), "application/json,*/*");
    EXPECT_FALSE(ad("ads.json").exists());
    EXPECT_FALSE(AdSync::adsFolder().getSiblingFile("outside.png").exists());

    const auto state = pushState();
    EXPECT_EQ(static_cast<int>(state.getProperty("adsVersion", {})), 3);
    EXPECT_EQ(state.getProperty("updated", {}).toString(), "2026-12-01");
    EXPECT_GT(static_cast<juce::int64>(state.getProperty("lastSyncMs", {})), 0);
    // Looks at the raw text because parsing would hide the order of the keys and the spacing.
    EXPECT_TRUE(ad("push_state.json").loadFileAsString().trim().startsWith(R"({"adsVersion": 3, "updated")"));
}

TEST_F(AdSyncTest, theSameVersionFetchesOnlyWhatIsMissingOrOfTheWrongSize)
{
    server.route("GET", "/Ads/push.json",
                 manifest(3, entry("Pictures/a.png", 3) + "," + entry("Videos/b.mp4", 4) + "," + entry("Priority/c.gif", 0)));
    server.route("GET", "/Ads/Pictures/a.png", loopback::ok("png"));
    server.route("GET", "/Ads/Videos/b.mp4", loopback::ok("mp4!"));
    server.route("GET", "/Ads/Priority/c.gif", loopback::ok("gif"));
    ASSERT_EQ(AdSync::sync().message, "Pushed 3 ad file(s) v3");

    // Clears the log so that the counts below belong to the next sync alone.
    server.clearLog();
    auto result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.message, "Ads up to date");
    // The manifest is fetched each time; with nothing missing it is the sole request.
    EXPECT_EQ(server.requestCount(), 1u);

    ASSERT_TRUE(ad("Pictures/a.png").deleteFile());
    server.clearLog();
    result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.message, "Pushed 1 ad file(s) v3");
    EXPECT_EQ(server.requestsTo("/Ads/Pictures/a.png").size(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);

    // "short" has 5 bytes where the manifest lists 4, so this file is fetched again. The file
    // changed next is listed with size 0 and is left as it is.
    ASSERT_TRUE(ad("Videos/b.mp4").replaceWithText("short"));
    ASSERT_TRUE(ad("Priority/c.gif").replaceWithText("a listed size of 0 is never checked"));
    server.clearLog();
    result = AdSync::sync();
    EXPECT_EQ(result.message, "Pushed 1 ad file(s) v3");
    EXPECT_EQ(server.requestsTo("/Ads/Videos/b.mp4").size(), 1u);
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(ad("Videos/b.mp4").loadFileAsString(), "mp4!");
}

TEST_F(AdSyncTest, aNewVersionIsRecordedOnlyWhenEveryNeededFileArrived)
{
    server.route("GET", "/Ads/push.json", manifest(3, entry("Pictures/a.png", 3) + "," + entry("Pictures/b.png", 3)));
    server.route("GET", "/Ads/Pictures/a.png", loopback::ok("png"));
    server.route("GET", "/Ads/Pictures/b.png", loopback::ok("PNG"));
    ASSERT_TRUE(AdSync::sync().ok);

    // The sizes are the same as in version 3, so it is the new version number that makes both
    // files due again.
    server.route("GET", "/Ads/push.json", manifest(4, entry("Pictures/a.png", 3) + "," + entry("Pictures/b.png", 3)));
    server.route("GET", "/Ads/Pictures/a.png", loopback::ok("new"));
    server.route("GET", "/Ads/Pictures/b.png", { 200, {}, "cu", true }); // ends early
    auto result = AdSync::sync();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.message, "Pushed 1 ad file(s) v4, 1 failed");
    // The recorded version stays at 3 because one file failed. That is what makes the next sync
    // try version 4 again.
    EXPECT_EQ(static_cast<int>(pushState().getProperty("adsVersion", {})), 3);
    EXPECT_EQ(ad("Pictures/a.png").loadFileAsString(), "new");
    EXPECT_EQ(ad("Pictures/b.png").loadFileAsString(), "PNG");

    server.route("GET", "/Ads/Pictures/b.png", loopback::ok("ok!"));
    result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    // Both files are fetched again, even the one that had already arrived, since version 4 was not
    // recorded yet.
    EXPECT_EQ(result.message, "Pushed 2 ad file(s) v4");
    EXPECT_EQ(static_cast<int>(pushState().getProperty("adsVersion", {})), 4);
}

TEST_F(AdSyncTest, aNewVersionWithNothingToFetchIsRecordedAsUpToDate)
{
    server.route("GET", "/Ads/push.json", manifest(2, entry("../outside.png", 1)));
    const auto result = AdSync::sync();
    EXPECT_TRUE(result.ok);
    // No file was written, but recording a new version counts as a change.
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.message, "Ads catalog v2 (up to date)");
    EXPECT_EQ(static_cast<int>(pushState().getProperty("adsVersion", {})), 2);
}

TEST_F(AdSyncTest, baseUrlMustStayOnTheManifestsServer)
{
    const auto port = std::to_string(server.port());
    server.route("GET", "/Files/a.png", loopback::ok("png"));
    // The host is compared by name, so localhost is refused although it usually means the same
    // machine as 127.0.0.1. The row with another port uses port 1, or 2 should the server itself
    // be on 1. User details and a query are refused even with the right host and port.
    for (const auto& [base, accepted] : std::initializer_list<std::pair<std::string, bool>> {
             { server.baseUrl() + "/Files/", true },
             { "https://elsewhere.example.test/Files", false },
             { "http://localhost:" + port + "/Files", false },
             { "http://127.0.0.1:" + std::to_string(server.port() == 1 ? 2 : 1) + "/Files", false },
             { "http://user@127.0.0.1:" + port + "/Files", false },
             { server.baseUrl() + "/Files?x=1", false } })
    {
        // Removes the picture fetched by the accepted row, which would otherwise hide a refusal
        // that failed to write nothing.
        AdSync::adsFolder().deleteRecursively();
        server.route("GET", "/Ads/push.json", manifest(1, entry("a.png", 3), R"(,"baseUrl":")" + base + R"(")"));
        server.clearLog();
        const auto result = AdSync::sync();
        EXPECT_EQ(result.ok, accepted) << base;
        EXPECT_EQ(ad("a.png").existsAsFile(), accepted) << base;
        if (!accepted)
        {
            EXPECT_EQ(result.message, "Push manifest baseUrl is not on the manifest's server") << base;
            EXPECT_EQ(result.adsVersion, 1);
            // The single request is the manifest itself, so the refusal came before any file was
            // asked for.
            EXPECT_EQ(server.requestCount(), 1u) << base;
        }
    }
}

TEST_F(AdSyncTest, manifestFailuresGiveTheirMessages)
{
    // A status of 500 is a failed fetch even when the body is a usable manifest, and so is a body
    // one byte over the limit. A version of 0 is treated like a missing one, and files must be a
    // list with something in it.
    const struct
    {
        loopback::Reply reply;
        const char* message;
    } cases[] = {
        { { 404, {}, "", true }, "Could not fetch push manifest" },
        { { 500, {}, R"({"adsVersion":1,"files":[{"path":"a.png"}]})", true }, "Could not fetch push manifest" },
        { loopback::ok(""), "Could not fetch push manifest" },
        { loopback::ok(std::string(adsyncsettings::kMaximumManifestBytes + 1, ' ')), "Could not fetch push manifest" },
        { loopback::ok("[1]"), "Invalid push manifest" },
        { loopback::ok(R"({"files":[{"path":"a.png"}]})"), "Push manifest missing adsVersion" },
        { loopback::ok(R"({"adsVersion":0,"files":[{"path":"a.png"}]})"), "Push manifest missing adsVersion" },
        { loopback::ok(R"({"adsVersion":2,"files":[]})"), "Push manifest has no files" },
        { loopback::ok(R"({"adsVersion":2,"files":{}})"), "Push manifest has no files" },
    };
    for (const auto& c : cases)
    {
        server.route("GET", "/Ads/push.json", c.reply);
        const auto result = AdSync::sync();
        EXPECT_FALSE(result.ok) << c.message;
        EXPECT_FALSE(result.changed) << c.message;
        EXPECT_EQ(result.message, c.message) << c.reply.body.substr(0, 60);
    }
    // After all these failures no version has been recorded, so a later sync starts as if it were
    // the first.
    EXPECT_FALSE(ad("push_state.json").exists());
}

TEST_F(AdSyncTest, onlyHttpsOrLoopbackPushUrlsAreFetched)
{
    // Covers the fixture's loopback address with a plain http address on another host.
    const accounttests::ScopedVariable plain(adsyncsettings::kPushUrlVariable, "http://ads.example.test/Ads/push.json");
    const auto result = AdSync::sync();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "The push URL must use https");
}

TEST_F(AdSyncTest, theAsyncResultArrivesOnTheMessageThread)
{
    server.route("GET", "/Ads/push.json", manifest(1, entry("a.png", 1)));
    server.route("GET", "/Ads/a.png", loopback::ok("x"));
    juce::ThreadPool pool(1);
    std::optional<AdSync::Result> delivered;
    bool onMessageThread = false;
    AdSync::syncAsync(pool,
                      [&](const AdSync::Result& result)
                      {
                          onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                          delivered = result;
                      });
    // The callback writes to locals of this test by reference, so the test waits for it before
    // going on.
    ASSERT_TRUE(accounttests::dispatchUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(delivered->message, "Pushed 1 ad file(s) v1");
}

// Needs no fixture, because the rule works on the times passed in and not on the clock.
TEST(AdSyncSchedule, aSyncStartsAtMostOnceAnHourUnlessForced)
{
    constexpr juce::int64 hour = 3600000;
    const juce::int64 now = 1'800'000'000'000;
    // One millisecond short of an hour is not due, and exactly an hour is. A last start in the
    // future, as after the clock was set back, counts as due, so it cannot block syncs until that
    // time comes.
    const struct
    {
        bool force;
        juce::int64 lastStart;
        bool due;
    } cases[] = {
        { false, 0, true },          { false, now - hour + 1, false }, { false, now - hour, true },
        { false, now - 1, false },   { true, now - 1, true },          { false, now + hour, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdSync::isDue(c.force, c.lastStart, now), c.due) << c.force << " " << (now - c.lastStart);
}

// Each row offers five pictures of 3 bytes and narrows one limit, so the number that arrives shows
// which limit stopped the rest.
TEST_F(AdSyncTest, oneSyncAndTheAdsFolderHoldOnlyWhatTheLimitsAllow)
{
    constexpr juce::int64 kMegabyte = 1024 * 1024;
    struct Case
    {
        // In order: files in one sync, bytes in one sync, bytes in the whole folder, as the
        // messages below spell out.
        AdSync::Limits limits;
        int ownBytes;     // a picture of the user's own already in the folder
        bool sizesListed; // the manifest names each file's size
        int arrived;
        const char* message;
    };
    // With 10 bytes a sync, three pictures take 9 and a fourth would make 12. With 14 bytes for
    // the folder and 8 already used, 6 remain, enough for two. In the last row no sizes are
    // listed, so nothing can be left out beforehand: the first picture takes 3 of 4 bytes, and the
    // other four fail instead of being left out.
    for (const auto& c : {
             Case { { 3, kMegabyte, kMegabyte }, 0, true, 3,
                    "Pushed 3 ad file(s) v1, 2 left out by the ad limits (3 files and 1 MB a sync, 1 MB in the Ads folder)" },
             Case { { 100, 10, kMegabyte }, 0, true, 3,
                    "Pushed 3 ad file(s) v1, 2 left out by the ad limits (100 files and 10 bytes a sync, 1 MB in the Ads folder)" },
             Case { { 100, kMegabyte, 14 }, 8, true, 2,
                    "Pushed 2 ad file(s) v1, 3 left out by the ad limits (100 files and 1 MB a sync, 14 bytes in the Ads folder)" },
             Case { { 100, 4, kMegabyte }, 0, false, 1,
                    "Pushed 1 ad file(s) v1, 4 failed" },
         })
    {
        // The framework calls this once for the test, so it is called again here to give each row
        // an empty folder.
        SetUp();
        if (c.ownBytes > 0)
        {
            ASSERT_TRUE(ad("Pictures").createDirectory());
            ASSERT_TRUE(ad("Pictures/mine.png").replaceWithText(juce::String::repeatedString("x", c.ownBytes)));
        }
        std::string files;
        for (int index = 0; index < 5; ++index)
        {
            const auto path = "Pictures/ad" + std::to_string(index) + ".png";
            files += (index > 0 ? "," : "") + entry(path, c.sizesListed ? 3 : 0);
            server.route("GET", "/Ads/" + path, loopback::ok("png"));
        }
        server.route("GET", "/Ads/push.json", manifest(1, files));
        server.clearLog();

        const auto result = AdSync::sync(c.limits);
        EXPECT_EQ(result.message, c.message);
        // Counted from the disk, independently of the number in the message.
        int arrived = 0;
        for (int index = 0; index < 5; ++index)
            arrived += ad(("Pictures/ad" + std::to_string(index) + ".png").c_str()).existsAsFile() ? 1 : 0;
        EXPECT_EQ(arrived, c.arrived) << c.message;
        // Nothing the limits leave out is even asked for.
        if (c.sizesListed)
        {
            EXPECT_EQ(server.requestCount(), static_cast<size_t>(1 + c.arrived)) << c.message;
            // Leaving files out because of a limit is not a failure: the sync succeeds and the
            // version is recorded, unlike when a download fails.
            EXPECT_TRUE(result.ok) << c.message;
            EXPECT_EQ(static_cast<int>(pushState().getProperty("adsVersion", {})), 1) << c.message;
        }
    }
}
