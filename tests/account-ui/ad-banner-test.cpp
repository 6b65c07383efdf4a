/*
 * Drives an ad banner by hand, with real ad files in a sandbox folder, a clock that moves only
 * when the test moves it, and a browser that just records links. A test writes pictures and
 * perhaps a catalog, makes the banner, then changes the clock and calls the timer or mouse handler
 * directly. Pictures are decoded away from the calling thread and arrive through the message loop,
 * so settle has to run between a change of ad and the checks on what is shown.
 */
#include "account-ui/ad-banner.h"
#include "ad-fixtures.h"
#include "picture-bombs.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Lets the pictures on their way arrive: runs the message loop (the test thread is the
    message thread) until the banner waits for none, within a limit far beyond any decode. */
void settle(AdBanner& banner)
{
    // This limit runs on real time, not on the rig's clock, which stands still while the loop
    // waits.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
    while (banner.isDecodingPicture() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // Turns a decode that outlasts the limit into a test failure instead of an endless wait.
    EXPECT_FALSE(banner.isDecodingPicture());
}

// A banner over folders of the test's own, with a clock and a browser the test holds.
struct BannerRig
{
    // The folders below are built from root, so root has to stay declared before them.
    juce::File root;
    juce::File userAds;
    juce::File builtInAds;
    // Starts above zero so that a real deadline differs from 0, the value the banner reports when
    // none is set.
    juce::uint32 now = 5000;
    juce::StringArray opened;

    explicit BannerRig(const juce::String& name)
        : root(sandbox::freshFolder(name)), userAds(root.getChildFile("user/Ads")), builtInAds(root.getChildFile("Resources/Ads"))
    {
    }

    std::unique_ptr<AdBanner> make(const AdContext& context = {})
    {
        // Both callbacks hold a pointer to the rig, so the rig must outlive the banner; the tests
        // declare it first for that reason. The clock callback reads now at each call, so a test
        // moves time by changing the field.
        AdBanner::Services services { userAds, builtInAds, [this] { return now; },
                                      [this](const juce::String& link)
                                      {
                                          opened.add(link);
                                          return true;
                                      } };
        auto banner = std::make_unique<AdBanner>(std::move(services), context);
        banner->setBounds(0, 0, 600, 120);
        // The caller gets a banner whose first picture has already arrived or been refused.
        settle(*banner);
        return banner;
    }
};

juce::Label& labelOf(AdBanner& banner, const char* id)
{
    auto* label = dynamic_cast<juce::Label*>(banner.findChildWithID(id));
    EXPECT_NE(label, nullptr) << id;
    return *label;
}

// Checks the whole empty state: the message with its exact text, no badge and no current ad. A
// leftover badge or ad makes it false even when the text is right.
bool showsNoAdsText(AdBanner& banner)
{
    auto& message = labelOf(banner, "message");
    return message.isVisible() && message.getText() == juce::String::fromUTF8(AdBanner::kNoAdsText)
           && !labelOf(banner, "badge").isVisible() && banner.shownAd() == nullptr;
}

// A visible component without a valid image does not count as showing a picture.
bool showsPicture(AdBanner& banner)
{
    auto* picture = dynamic_cast<juce::ImageComponent*>(banner.findChildWithID("picture"));
    return picture != nullptr && picture->isVisible() && picture->getImage().isValid();
}

void click(AdBanner& banner, bool dragged)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at { 30.0f, 30.0f };
    const auto time = juce::Time::getCurrentTime();
    // A drag is told by the last argument and by a press position of 5, 5 that differs from the
    // release at 30, 30. A plain click has the same position for both.
    const juce::MouseEvent event(source, at, {}, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &banner,
                                 &banner, time, dragged ? juce::Point<float>(5.0f, 5.0f) : at, time, 1, dragged);
    banner.mouseUp(event);
}

// Leaves the clock alone, so the reload is reached by the number of ticks and no deadline passes
// on the way.
void tickUntilReload(AdBanner& banner)
{
    for (int tick = 0; tick < AdBanner::kTicksPerCatalogReload; ++tick)
        banner.timerCallback();
}
} // namespace

TEST(AdBanner, aTrapOnlyAdIsOffTargetForDrillAndOnTargetForTheWindowsTrapText)
{
    BannerRig rig("banner-targeting");
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/trap.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Pictures/trap.png", "genres": ["trap"]})" }));

    auto banner = rig.make({ "drill", "dark", 140 });
    EXPECT_TRUE(banner->getPlaylist().empty());
    EXPECT_TRUE(showsNoAdsText(*banner));

    // The window's free text is folded to the family "trap", which then matches the ad's genre
    // list. Changing the context rebuilds the playlist; the refresh below is what brings the ad on
    // screen.
    banner->setContext("Trap, dark / moody", "dark", 140);
    EXPECT_EQ(banner->getContext().genre, "trap");
    EXPECT_FALSE(banner->getPlaylist().empty());
    banner->refresh();
    settle(*banner);
    ASSERT_NE(banner->shownAd(), nullptr);
    // The catalog gives no id, so it comes from the file name without its extension.
    EXPECT_EQ(banner->shownAd()->id, "trap");
    EXPECT_TRUE(showsPicture(*banner));
    EXPECT_EQ(labelOf(*banner, "badge").getText(), "AD");
}

TEST(AdBanner, aPictureWithoutADurationStaysOneSecondThenTheNextAdFollows)
{
    BannerRig rig("banner-rotation");
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/one.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Pictures/one.png", "frequency": 2})" }));

    auto banner = rig.make();
    // A frequency of 2 gives the one ad two slots, so the ad that follows is the same picture and
    // the change shows in the deadline alone.
    ASSERT_EQ(banner->getPlaylist().size(), 2u);
    ASSERT_NE(banner->shownAd(), nullptr);
    EXPECT_EQ(banner->getDeadlineMs(), rig.now + 1000);

    // The clock stands at 5999, one millisecond before the deadline of 6000, so this tick must
    // change nothing.
    rig.now += 999;
    banner->timerCallback();
    EXPECT_EQ(banner->getDeadlineMs(), 5000u + 1000u);
    // At exactly 6000 the ad's time is up. The new second starts when the next picture has
    // arrived, not when its decoding begins, which is why the deadline is checked again after
    // settle.
    rig.now += 1;
    banner->timerCallback();
    EXPECT_EQ(banner->getDeadlineMs(), 0u); // the next picture is on its way
    settle(*banner);
    EXPECT_EQ(banner->getDeadlineMs(), rig.now + 1000);
    EXPECT_TRUE(showsPicture(*banner));
}

TEST(AdBanner, theUsersAdReplacesTheBuiltInAdOfTheSameId)
{
    BannerRig rig("banner-override");
    ASSERT_TRUE(adfixtures::writePicture(rig.builtInAds.getChildFile("Pictures/built.png")));
    ASSERT_TRUE(adfixtures::writePicture(rig.builtInAds.getChildFile("Pictures/other.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.builtInAds, { R"({"id": "summer", "file": "Pictures/built.png"})",
                                                           R"({"id": "other", "file": "Pictures/other.png"})" }));
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/mine.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"id": "summer", "file": "Pictures/mine.png"})" }));

    auto banner = rig.make();
    const auto& catalog = banner->getCatalog();
    // Three entries merge into two, because both folders have an ad called "summer". The user's
    // version takes the place of its own catalog, after "other", and the file path proves which
    // one was kept.
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].id, "other");
    EXPECT_EQ(catalog[1].id, "summer");
    EXPECT_EQ(catalog[1].file, rig.userAds.getChildFile("Pictures/mine.png").getFullPathName());
}

TEST(AdBanner, scannedPriorityPicturesPlayAtAnyTargetForTenSeconds)
{
    BannerRig rig("banner-priority");
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Priority/top.png")));

    // No catalog is written, so the picture is found by scanning the Priority folder. The drill
    // and calm target would matter to an ordinary ad with a genre list; a priority ad plays
    // regardless.
    auto banner = rig.make({ "drill", "calm", 300 });
    ASSERT_NE(banner->shownAd(), nullptr);
    EXPECT_TRUE(banner->shownAd()->priority);
    EXPECT_FLOAT_EQ(banner->shownAd()->frequency, 2.0f);
    // From the starting clock of 5000 this is 15000.
    EXPECT_EQ(banner->getDeadlineMs(), rig.now + 10000);
    EXPECT_EQ(labelOf(*banner, "badge").getText(), juce::String::fromUTF8("AD \xe2\x98\x85"));
    EXPECT_EQ(banner->getPlaylist().size(), 5u);
}

TEST(AdBanner, picturesThatDoNotDecodeEndInTheNoAdsTextAfterOneRound)
{
    BannerRig rig("banner-undecodable");
    ASSERT_TRUE(adfixtures::writeOpaque(rig.userAds.getChildFile("Pictures/broken.png")));
    ASSERT_TRUE(adfixtures::writeOpaque(rig.userAds.getChildFile("Pictures/fake.jpg")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Pictures/broken.png", "link": "https://a.example"})",
                                                        R"({"file": "Pictures/fake.jpg", "frequency": 3})" }));

    auto banner = rig.make();
    // The first ad gets one slot at the default frequency and the second gets three. The playlist
    // is built before the pictures are decoded, so it has four slots although none of them can be
    // shown.
    EXPECT_EQ(banner->getPlaylist().size(), 4u);
    EXPECT_TRUE(showsNoAdsText(*banner));
    // With no deadline the banner has given up after trying the round, rather than going through
    // the same broken files again.
    EXPECT_EQ(banner->getDeadlineMs(), 0u);
    EXPECT_FALSE(labelOf(*banner, "hint").isVisible());

    // The first entry has a link, but an ad that is not shown must not be opened by a click.
    click(*banner, false);
    EXPECT_TRUE(rig.opened.isEmpty());
    // A minute later a tick still leaves the text in place.
    rig.now += 60000;
    banner->timerCallback();
    EXPECT_TRUE(showsNoAdsText(*banner));
}

TEST(AdBanner, aVideoShowsItsStillOrElseItsTitle)
{
    BannerRig rig("banner-video");
    ASSERT_TRUE(adfixtures::writeOpaque(rig.userAds.getChildFile("Videos/clip.mp4")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Videos/clip.mp4", "title": "Summer drop", "durationSec": 30})" }));

    // No picture lies beside the video yet, so the title stands in, and the ad still runs for its
    // 30 seconds.
    auto titled = rig.make();
    ASSERT_NE(titled->shownAd(), nullptr);
    EXPECT_FALSE(showsPicture(*titled));
    EXPECT_TRUE(labelOf(*titled, "message").isVisible());
    EXPECT_EQ(labelOf(*titled, "message").getText(), juce::String::fromUTF8("Summer drop  \xc2\xb7  video"));
    EXPECT_EQ(titled->getDeadlineMs(), rig.now + 30000);

    // A picture with the video's base name serves as its still. A second banner is made so that
    // the ad is shown afresh with the still in place.
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Videos/clip.png")));
    auto stilled = rig.make();
    EXPECT_TRUE(showsPicture(*stilled));
    EXPECT_FALSE(labelOf(*stilled, "message").isVisible());
    EXPECT_EQ(stilled->getDeadlineMs(), rig.now + 30000);
}

TEST(AdBanner, aClickOpensTheLinkButNotAfterADrag)
{
    BannerRig rig("banner-click");
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/linked.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Pictures/linked.png", "link": "https://shop.example/x"})" }));

    auto banner = rig.make();
    ASSERT_NE(banner->shownAd(), nullptr);
    EXPECT_TRUE(labelOf(*banner, "hint").isVisible());
    EXPECT_EQ(labelOf(*banner, "hint").getText(), "Click to open");

    // The drag comes first, so the list checked at the end must hold exactly one link, from the
    // plain click.
    click(*banner, true);
    EXPECT_TRUE(rig.opened.isEmpty());
    click(*banner, false);
    EXPECT_EQ(rig.opened, juce::StringArray({ "https://shop.example/x" }));
}

TEST(AdBanner, aLinkThatIsNoWebAddressIsNeitherOfferedNorOpened)
{
    BannerRig rig("banner-bad-link");
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/p.png")));
    ASSERT_TRUE(adfixtures::writeCatalog(rig.userAds, { R"({"file": "Pictures/p.png", "link": "file:///etc/passwd"})" }));

    auto banner = rig.make();
    // The link is dropped but the ad itself still plays, just without the hint.
    ASSERT_NE(banner->shownAd(), nullptr);
    EXPECT_FALSE(labelOf(*banner, "hint").isVisible());
    click(*banner, false);
    EXPECT_TRUE(rig.opened.isEmpty());
}

TEST(AdBanner, thePeriodicReloadFindsNewAdsAndTheNextRefreshShowsThem)
{
    BannerRig rig("banner-reload");
    auto banner = rig.make();
    EXPECT_TRUE(showsNoAdsText(*banner));
    // Making the banner also prepares the user's ad folder, README included.
    EXPECT_TRUE(rig.userAds.getChildFile("README.txt").existsAsFile());

    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/new.png")));
    // There is no ads.json here, so the reload finds the picture by scanning. It updates the
    // catalog and the playlist but does not change what is on screen until the refresh.
    tickUntilReload(*banner);
    EXPECT_EQ(banner->getCatalog().size(), 1u);
    EXPECT_EQ(banner->getPlaylist().size(), 1u);
    EXPECT_TRUE(showsNoAdsText(*banner));

    banner->refresh();
    settle(*banner);
    EXPECT_TRUE(showsPicture(*banner));
    EXPECT_TRUE(labelOf(*banner, "badge").isVisible());
}

TEST(AdBanner, picturesStatingHugeSizesAreSkippedAndPicturesDecodeOffTheWindowsThread)
{
    BannerRig rig("banner-bombs");
    // These small files state enormous dimensions. Decoded at four bytes a pixel, 40000 by 40000
    // would take 6.4 GB, so they have to be refused by their stated size.
    for (const auto& [name, bytes] : { std::pair { "Pictures/png-bomb.png", picturebombs::pngClaiming(40000, 40000) },
                                       std::pair { "Pictures/jpeg-bomb.jpg", picturebombs::jpegClaiming(60000, 50000) },
                                       std::pair { "Pictures/gif-bomb.gif", picturebombs::gifFrameClaiming(60000, 60000) } })
    {
        const auto file = rig.userAds.getChildFile(name);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    }
    ASSERT_TRUE(adfixtures::writePicture(rig.userAds.getChildFile("Pictures/fine.png")));

    auto banner = rig.make();
    // The refused pictures still hold a slot each; they are passed over when their turn comes.
    ASSERT_EQ(banner->getPlaylist().size(), 4u);
    ASSERT_NE(banner->shownAd(), nullptr);
    EXPECT_EQ(banner->shownAd()->id, "Pictures-fine");
    EXPECT_TRUE(showsPicture(*banner));

    // Each ad's picture is still on its way when the window's call returns.
    for (int round = 0; round < 4; ++round)
    {
        // A minute is longer than the 8 seconds a scanned picture stays, so each tick moves on.
        // The other three slots cannot be shown, so the banner has to come back to the fine
        // picture every round.
        rig.now += 60000;
        banner->timerCallback();
        EXPECT_TRUE(banner->isDecodingPicture());
        // The old picture is taken away at once, not left standing until the next one arrives.
        EXPECT_FALSE(showsPicture(*banner));
        settle(*banner);
        ASSERT_NE(banner->shownAd(), nullptr);
        EXPECT_EQ(banner->shownAd()->id, "Pictures-fine");
    }
}
