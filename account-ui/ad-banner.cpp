/*
 * Shows one ad at a time on a strip and moves to the next when a deadline passes. refresh() reads
 * the catalogs, builds the playlist and starts the round; advance() picks the next entry and
 * showAd() puts it up, either as a title at once or as a picture requested from the decoder. The
 * deadline is set only once a picture or title is up, and timerCallback() calls advance() when it
 * is reached. stopVideo() clears the picture, the deadline and the awaited serial together, and
 * every change of ad goes through it.
 */
#include "account-ui/ad-banner.h"

#include "account/ad-sync.h"
#include "account-ui/account-ui-palette.h"
#include "theme/theme-font.h"
#include "theme/theme-palette.h"

#include <cstdint>
#include <utility>

namespace
{
constexpr float kMessageFontHeight = 12.0f;
constexpr float kBadgeFontHeight = 10.0f;
constexpr float kHintFontHeight = 10.0f;
constexpr const char* kBadgeText = "AD";

// The counter wraps after 49 days; a deadline counts as reached from its value on.
bool hasReached(juce::uint32 now, juce::uint32 deadline)
{
    // The unsigned difference wraps and its sign gives the order: with a deadline of 4294967290
    // and now at 5 the difference is 11, so the deadline is reached. This holds while the two lie
    // less than about 24 days apart.
    return static_cast<int32_t>(now - deadline) >= 0;
}
} // namespace

// The dash is written as UTF-8 bytes, so this text must go through juce::String::fromUTF8, as in
// showNoAds().
const char* const AdBanner::kNoAdsText =
    "No ads yet \xe2\x80\x94 run Tools/ads_manager.py or drop files in Documents/VELTOR Tromz/Ads";
const char* const AdBanner::kHintText = "Click to open";

AdBanner::Services AdBanner::standardServices()
{
    const auto programFolder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    return { AdSync::adsFolder(), ads::findBuiltInAdsFolder(programFolder, juce::File::getCurrentWorkingDirectory()),
             [] { return juce::Time::getMillisecondCounter(); }, defaultBrowser() };
}

AdBanner::AdBanner() : AdBanner(standardServices()) {}

AdBanner::AdBanner(Services servicesToUse, const AdContext& initialContext) : services(std::move(servicesToUse))
{
    // A picture larger than the strip is scaled down; a smaller one keeps its size.
    picture.setImagePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    picture.setComponentID("picture");
    addChildComponent(picture);

    messageLabel.setComponentID("message");
    messageLabel.setFont(theme::makeFont(false, kMessageFontHeight));
    messageLabel.setJustificationType(juce::Justification::centred);
    messageLabel.setColour(juce::Label::textColourId, theme::textMuted);
    addAndMakeVisible(messageLabel);

    badgeLabel.setComponentID("badge");
    badgeLabel.setText(kBadgeText, juce::dontSendNotification);
    badgeLabel.setFont(theme::makeFont(true, kBadgeFontHeight));
    badgeLabel.setJustificationType(juce::Justification::centred);
    badgeLabel.setColour(juce::Label::textColourId, accountui::notice);
    badgeLabel.setColour(juce::Label::backgroundColourId, accountui::badgeBackground);
    addAndMakeVisible(badgeLabel);

    hintLabel.setComponentID("hint");
    hintLabel.setText(kHintText, juce::dontSendNotification);
    hintLabel.setFont(theme::makeFont(false, kHintFontHeight));
    hintLabel.setJustificationType(juce::Justification::centredRight);
    hintLabel.setColour(juce::Label::textColourId, theme::textMuted);
    hintLabel.setColour(juce::Label::backgroundColourId, accountui::hintBackground);
    addChildComponent(hintLabel);

    // The banner takes every click itself, so a click on the picture or a label opens the link.
    for (auto* child : getChildren())
        child->setInterceptsMouseClicks(false, false);

    // Going through updateContext gives the initial values the same normalising and clamping as
    // later ones. This must precede refresh(), which builds the first playlist from the context.
    context = ads::updateContext(context, initialContext.genre, initialContext.emotion, initialContext.bpm).context;
    refresh();
    startTimer(kTimerIntervalMs);
}

AdBanner::~AdBanner()
{
    stopTimer();
    stopVideo();
}

// The new context is stored even when no rebuild is needed. A rebuild leaves current and the
// deadline alone, so the next advance() is what brings in the new playlist.
void AdBanner::setContext(const juce::String& genreText, const juce::String& emotionText, int bpm)
{
    const auto update = ads::updateContext(context, genreText, emotionText, bpm);
    context = update.context;
    if (update.rebuild)
        rebuildPlaylist();
}

void AdBanner::refresh()
{
    ensureAdFolders();
    reloadCatalog();
    rebuildPlaylist();
    if (playlist.empty())
    {
        // An empty playlist has to end here: advance() would call refresh() again, and the two
        // would recurse without end.
        showNoAds();
        return;
    }
    messageLabel.setVisible(false);
    // showNoAds() hides the badge, so it is switched on again here.
    badgeLabel.setVisible(true);
    advance();
}

void AdBanner::ensureAdFolders()
{
    ads::ensureAdFolders(services.userAdsFolder);
}

void AdBanner::reloadCatalog()
{
    const auto builtIn = services.builtInAdsFolder ? ads::loadCatalogFile(*services.builtInAdsFolder)
                                                   : std::vector<AdEntry> {};
    // The user's catalog goes last so that its entry replaces a built-in one with the same id.
    catalog = ads::mergeCatalogs(builtIn, ads::loadCatalogFile(services.userAdsFolder));
}

void AdBanner::rebuildPlaylist()
{
    playlist = ads::buildPlaylist(catalog, context, shuffleRandom);
    // From -1 the next advance() lands on entry 0. The failure count is measured against the
    // playlist's length, so it starts over with a new playlist.
    playIndex = -1;
    failedInARow = 0;
}

bool AdBanner::showAd(const AdEntry& entry)
{
    stopVideo();
    // A copy, not a pointer into the playlist, because a rebuild can replace the playlist while
    // this ad is still up.
    current = entry;
    showing = true;
    badgeLabel.setText(entry.priority ? juce::String::fromUTF8("AD \xe2\x98\x85") : juce::String(kBadgeText),
                       juce::dontSendNotification);
    hintLabel.setVisible(entry.link.isNotEmpty());
    setMouseCursor(entry.link.isNotEmpty() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (entry.isVideo)
    {
        const auto still = ads::videoStill(juce::File(entry.file));
        if (still)
            requestPicture(*still, true, ads::videoStandInDurationMs(entry));
        else
        {
            // Without a still there is nothing to wait for, so the title appears and its time
            // starts at once.
            showTitle();
            rotateAfter(ads::videoStandInDurationMs(entry));
        }
        return true;
    }
    requestPicture(juce::File(entry.file), false, ads::pictureDurationMs(entry));
    return true;
}

void AdBanner::requestPicture(const juce::File& file, bool isVideoStill, int durationMs)
{
    messageLabel.setVisible(false);
    // Serials count up from 1, which leaves 0 free to mean that no picture is awaited. This is
    // filled in before the request because the callback captures the serial.
    waiting = { ++lastSerial, isVideoStill, durationMs };
    // The SafePointer turns null when the banner is deleted, so a late result then does nothing.
    // The serial lets pictureArrived() tell a current result from one for an ad that has gone.
    decoder.request(file, [banner = juce::Component::SafePointer<AdBanner>(this), serial = waiting.serial](
                              const juce::Image& image) {
        if (banner != nullptr)
            banner->pictureArrived(serial, image);
    });
}

void AdBanner::pictureArrived(int serial, const juce::Image& image)
{
    if (serial != waiting.serial || waiting.serial == 0)
        return; // the banner has moved on since
    // Copied before the reset because the duration and the kind are still needed below.
    const auto arrived = waiting;
    waiting = {};
    if (image.isValid())
    {
        failedInARow = 0;
        messageLabel.setVisible(false);
        picture.setImage(image);
        picture.setVisible(true);
        rotateAfter(arrived.durationMs);
        return;
    }
    if (arrived.isVideoStill)
    {
        showTitle();
        rotateAfter(arrived.durationMs);
        return;
    }
    // One round through the playlist at most: when not one of its ads can be shown, the
    // banner says so instead of trying them forever.
    if (++failedInARow >= playlist.size())
    {
        showNoAds();
        return;
    }
    // With three pictures that all fail to decode, the first two failures come through here and
    // the third brings the count to 3, which ends in showNoAds().
    advance();
}

void AdBanner::showTitle()
{
    messageLabel.setText(ads::videoTitleText(current), juce::dontSendNotification);
    messageLabel.setVisible(true);
}

void AdBanner::stopVideo()
{
    // Forgetting the awaited serial makes pictureArrived() ignore a decode still under way;
    // otherwise its picture would appear over whatever is shown next.
    waiting = {};
    deadlineMs = 0;
    picture.setVisible(false);
    picture.setImage({});
}

void AdBanner::advance()
{
    stopVideo();
    if (playlist.empty())
    {
        refresh();
        return;
    }
    // Wraps after the last entry: three entries give 0, 1, 2, 0. The order is not shuffled again
    // on a wrap.
    playIndex = (playIndex + 1) % static_cast<int>(playlist.size());
    showAd(playlist[static_cast<size_t>(playIndex)]);
}

void AdBanner::showNoAds()
{
    stopVideo();
    // hasLinkOnShow() tests this flag, so a click does nothing while the no-ads text is up.
    showing = false;
    current = {};
    messageLabel.setText(juce::String::fromUTF8(kNoAdsText), juce::dontSendNotification);
    messageLabel.setVisible(true);
    badgeLabel.setVisible(false);
    hintLabel.setVisible(false);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void AdBanner::rotateAfter(int durationMs)
{
    deadlineMs = services.millisecondCounter() + static_cast<juce::uint32>(durationMs);
    // 0 means that nothing rotates.
    if (deadlineMs == 0)
        deadlineMs = 1;
}

bool AdBanner::hasLinkOnShow() const
{
    return showing && current.link.isNotEmpty();
}

void AdBanner::timerCallback()
{
    if (++tickCount >= kTicksPerCatalogReload)
    {
        tickCount = 0;
        const auto previousCount = catalog.size();
        reloadCatalog();
        if (catalog.size() != previousCount)
            rebuildPlaylist();
    }
    // Tested after the reload, so an ad that falls due on the same tick is followed by one from
    // the rebuilt playlist.
    if (deadlineMs != 0 && hasReached(services.millisecondCounter(), deadlineMs))
        advance();
}

void AdBanner::mouseMove(const juce::MouseEvent&)
{
    if (hasLinkOnShow())
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void AdBanner::mouseExit(const juce::MouseEvent&)
{
    if (!hasLinkOnShow())
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void AdBanner::mouseUp(const juce::MouseEvent& event)
{
    // A press that turned into a drag does not count as a click.
    if (!hasLinkOnShow() || event.mouseWasDraggedSinceMouseDown())
        return;
    openLink(current.link, services.openLink);
}

void AdBanner::paint(juce::Graphics& g)
{
    g.fillAll(theme::well);
    g.setColour(theme::outline);
    g.drawRect(getLocalBounds(), 1);
}

void AdBanner::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // The inset of 2 keeps the picture clear of the one-pixel outline drawn by paint(). jmax stops
    // the size from going negative when the strip is narrower than its margins.
    picture.setBounds(2, 2, juce::jmax(0, width - 4), juce::jmax(0, height - 4));
    messageLabel.setBounds(14, 14, juce::jmax(0, width - 28), juce::jmax(0, height - 28));
    badgeLabel.setBounds(8, 8, 40, 16);
    // Starting 148 from the right edge with a width of 140 leaves a margin of 8, the same as the
    // badge has on the left.
    hintLabel.setBounds(width - 148, 8, 140, 16);
}
