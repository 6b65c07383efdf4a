#pragma once

#include "account-ui/ad-catalog.h"
#include "account-ui/ad-playlist.h"
#include "account-ui/picture-decoder.h"
#include "account-ui/web-links.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The strip of the main window that shows one ad at a time and rotates through a weighted,
// shuffled playlist of the built-in and the user's ads, targeted at the genre, emotion and
// tempo the user is working in. This build plays no video: a video ad shows its still picture
// when one lies beside it, else its title. Everything runs on the message thread but the
// decoding of pictures: an ad's time on the strip starts once its picture has arrived.
class AdBanner : public juce::Component, public juce::Timer
{
public:
    /** Where the banner finds its ads, what it reads the time from and how it opens links. */
    struct Services
    {
        juce::File userAdsFolder;
        std::optional<juce::File> builtInAdsFolder;
        std::function<juce::uint32()> millisecondCounter;
        LinkOpener openLink;
    };
    /** The user's Documents/VELTOR Tromz/Ads, the Ads folder shipped with the program, the
        framework's millisecond counter and the default browser. */
    static Services standardServices();

    static constexpr int kTimerIntervalMs = 200;
    /** Ticks between two reads of the catalog files (15 s). */
    static constexpr int kTicksPerCatalogReload = 75;

    AdBanner();
    explicit AdBanner(Services services, const AdContext& initialContext = {});
    ~AdBanner() override;

    /** Targets the ads at the genre, emotion and tempo; rebuilds the playlist when they changed
        without interrupting the ad on show. */
    void setContext(const juce::String& genreText, const juce::String& emotionText, int bpm);

    /** Rereads the catalogs, rebuilds the playlist and shows its first ad (or the no-ads text). */
    void refresh();

    void ensureAdFolders();
    void reloadCatalog();
    void rebuildPlaylist();
    /** Shows the entry; a picture (or a video's still) is decoded on the decoder's thread and
        shown when it arrives, and a picture that does not decode gives way to the next ad. */
    bool showAd(const AdEntry& entry);
    /** Takes the shown ad off the strip and stops its rotation. */
    void stopVideo();

    void timerCallback() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<AdEntry>& getCatalog() const { return catalog; }
    const std::vector<AdEntry>& getPlaylist() const { return playlist; }
    const AdContext& getContext() const { return context; }
    /** The ad on show, or nothing. */
    const AdEntry* shownAd() const { return showing ? &current : nullptr; }
    /** The millisecond counter value at which the shown ad gives way; 0 while nothing rotates
        (also while its picture is being decoded). */
    juce::uint32 getDeadlineMs() const { return deadlineMs; }
    /** True while the shown ad waits for its picture. */
    bool isDecodingPicture() const { return waiting.serial != 0; }

    static const char* const kNoAdsText;
    static const char* const kHintText;

private:
    void advance();
    void showNoAds();
    void rotateAfter(int durationMs);
    void requestPicture(const juce::File& file, bool isVideoStill, int durationMs);
    void pictureArrived(int serial, const juce::Image& image);
    void showTitle();
    bool hasLinkOnShow() const;

    /** The picture the shown ad waits for; serial 0 when none. */
    struct WaitingPicture
    {
        int serial = 0;
        bool isVideoStill = false; // a still that does not decode leaves the title on show
        int durationMs = 0;
    };

    Services services;
    juce::ImageComponent picture;
    juce::Label messageLabel;
    juce::Label badgeLabel;
    juce::Label hintLabel;

    std::vector<AdEntry> catalog;
    std::vector<AdEntry> playlist;
    int playIndex = -1;
    AdEntry current;
    bool showing = false;
    juce::uint32 deadlineMs = 0;
    uint64_t shuffleRandom = ads::kShuffleSeed;
    int tickCount = 0;
    AdContext context;
    WaitingPicture waiting;
    int lastSerial = 0;
    /** Pictures in a row that did not decode; a whole round of them ends the rotation. */
    size_t failedInARow = 0;
    PictureDecoder decoder; // last: its results arrive only while the members above exist

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AdBanner)
};
