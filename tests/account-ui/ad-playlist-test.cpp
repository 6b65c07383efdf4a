/*
 * Checks the ad selection rules with entries and contexts built in memory, so no ad folder or
 * window is involved. The tests follow the path of an ad: genre and emotion texts become tags,
 * tags and tempo form a context, and the context decides whether an ad qualifies and how many
 * copies of it enter the playlist. Order comes next, where the caller owns the shuffle state and
 * can therefore repeat a shuffle exactly. The last test covers display times and video titles.
 */
#include "account-ui/ad-playlist.h"
#include "ad-fixtures.h"

#include <gtest/gtest.h>

namespace
{
AdEntry ad(const char* id, bool isVideo = false)
{
    AdEntry entry;
    entry.id = id;
    entry.isVideo = isVideo;
    return entry;
}

// The default range of 0 to 300 reaches the highest tempo that updateContext lets through, so
// tempo excludes nothing unless a row narrows it.
AdEntry targeted(juce::StringArray genres, juce::StringArray emotions, int bpmMin = 0, int bpmMax = 300)
{
    auto entry = ad("targeted");
    entry.genres = std::move(genres);
    entry.emotions = std::move(emotions);
    entry.bpmMin = bpmMin;
    entry.bpmMax = bpmMax;
    return entry;
}

// Bypasses updateContext, so the tags must be given already normalised and the tempo is used
// without clamping.
AdContext contextOf(const char* genre, const char* emotion, int bpm = 140)
{
    return { genre, emotion, bpm };
}
} // namespace

TEST(AdTargeting, normalisesTheWindowsTextsToOneTag)
{
    // The tag is the text before the first comma or slash, trimmed and in lower case. The first
    // part counts even when it is empty: ", trap" gives "" and not "trap".
    const std::pair<const char*, const char*> rows[] = {
        { "Trap, dark / moody", "trap" },
        { "  DRILL  ", "drill" },
        { "dark / moody", "dark" },
        { " R&B / Soul , smooth", "r&b" },
        { "", "" },
        { ", trap", "" },
    };
    for (const auto& [text, tag] : rows)
        EXPECT_EQ(ads::normaliseAdTag(text), tag) << text;
}

TEST(AdTargeting, qualifiesByPriorityTempoGenreAndEmotion)
{
    auto disabled = ad("off");
    disabled.enabled = false;
    disabled.priority = true;
    // Genre, emotion and the range 90 to 95 all miss the context trap, dark, 200 used below, so
    // only the priority flag can let this ad in.
    auto priority = targeted({ "boom-bap" }, { "happy" }, 90, 95);
    priority.priority = true;
    struct Row
    {
        const char* name;
        AdEntry entry;
        AdContext context;
        bool qualifies;
    };
    // Being disabled beats priority, and priority beats targeting. Otherwise the tempo must lie in
    // the range, whose top is included, and one matching list is enough when genres and emotions
    // are both given. An empty list is no match by itself: the trap-only ad fails for drill
    // although it names no emotion.
    const Row rows[] = {
        { "trap-only ad, drill", targeted({ "trap" }, {}), contextOf("drill", "dark"), false },
        { "trap-only ad, trap", targeted({ "trap" }, {}), contextOf("trap", "calm"), true },
        { "untargeted", targeted({}, {}), contextOf("drill", "calm"), true },
        { "emotion only, other emotion", targeted({}, { "dark" }), contextOf("trap", "calm"), false },
        { "emotion only, same emotion", targeted({}, { "dark" }), contextOf("drill", "dark"), true },
        { "genre or emotion, emotion matches", targeted({ "trap" }, { "dark" }), contextOf("drill", "dark"), true },
        { "tempo below the range", targeted({}, {}, 150, 160), contextOf("trap", "dark", 140), false },
        { "tempo at the range's top", targeted({}, {}, 130, 140), contextOf("trap", "dark", 140), true },
        { "priority off target", priority, contextOf("trap", "dark", 200), true },
        { "disabled priority", disabled, contextOf("trap", "dark"), false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ads::qualifies(row.entry, row.context), row.qualifies) << row.name;
}

TEST(AdTargeting, weighsAdsIntoOneToTwelveCopies)
{
    auto full = targeted({ "trap" }, { "dark" }, 130, 150);
    full.priority = true;
    const auto context = contextOf("trap", "dark", 140);
    EXPECT_FLOAT_EQ(ads::adWeight(full, context), 7.0f);
    EXPECT_EQ(ads::copiesForWeight(ads::adWeight(full, context)), 7);

    // The raised frequency pushes the weight past the upper limit, so the copies stop at 12; the
    // rare ad below shows the lower limit, where a small weight still gives one copy.
    full.frequency = 20.0f;
    EXPECT_EQ(ads::copiesForWeight(ads::adWeight(full, context)), 12);

    auto rare = ad("rare");
    rare.frequency = 0.1f;
    EXPECT_EQ(ads::copiesForWeight(ads::adWeight(rare, context)), 1);

    // The tempo bonus fades from the middle of the range to its edges. For 100 to 140 the middle
    // is 120: tempo 140 is on the edge and adds nothing, while 110 is halfway out and adds 0.25.
    auto edge = targeted({}, {}, 100, 140);
    EXPECT_FLOAT_EQ(ads::adWeight(edge, contextOf("trap", "dark", 140)), 1.0f);
    EXPECT_FLOAT_EQ(ads::adWeight(edge, contextOf("trap", "dark", 110)), 1.25f);
    EXPECT_EQ(ads::copiesForWeight(2.5f), 3);
    EXPECT_EQ(ads::copiesForWeight(1.49f), 1);

    // The catalogue copies full with its frequency of 20, so the playlist holds 12 copies of it
    // and 1 of rare, 13 in all.
    std::vector<AdEntry> catalog { full, rare };
    uint64_t state = ads::kShuffleSeed;
    EXPECT_EQ(ads::buildPlaylist(catalog, context, state).size(), 13u);
}

TEST(AdTargeting, contextClampsTheTempoAndRebuildsOnlyOnAChange)
{
    const AdContext stored;
    EXPECT_EQ(ads::updateContext(stored, "trap", "dark", 35).context.bpm, 40);
    EXPECT_EQ(ads::updateContext(stored, "trap", "dark", 400).context.bpm, 300);

    struct Row
    {
        const char* genre;
        const char* emotion;
        int bpm;
        const char* expectedGenre;
        const char* expectedEmotion;
        bool rebuild;
    };
    // The stored context is trap, dark, 140, so the first row changes nothing once its texts are
    // normalised. Empty texts end up as trap and dark, yet the last row still expects a rebuild:
    // the flag is not simply a comparison of the old and new contexts.
    const Row rows[] = {
        { "Trap", "Dark / moody", 140, "trap", "dark", false },
        { "trap", "dark", 141, "trap", "dark", true },
        { "Drill, UK", "dark", 140, "drill", "dark", true },
        { "", "calm", 140, "trap", "calm", true },
        { "", "", 140, "trap", "dark", true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.genre);
        const auto update = ads::updateContext(stored, row.genre, row.emotion, row.bpm);
        EXPECT_EQ(update.context.genre, row.expectedGenre);
        EXPECT_EQ(update.context.emotion, row.expectedEmotion);
        EXPECT_EQ(update.rebuild, row.rebuild);
    }
}

TEST(AdPlaylistOrder, alternatesPicturesAndVideosWhereTheShuffleAllows)
{
    // The kind of the first entry leads, entries of one kind keep their relative order, and when
    // the other kind runs out the rest follow in a row, as P1 and P2 do below.
    std::vector<AdEntry> picturesFirst { ad("P1"), ad("P2"), ad("V", true) };
    ads::alternateKinds(picturesFirst);
    EXPECT_EQ(adfixtures::idsOf(picturesFirst), juce::StringArray({ "P1", "V", "P2" }));

    std::vector<AdEntry> videoFirst { ad("V", true), ad("P1"), ad("P2") };
    ads::alternateKinds(videoFirst);
    EXPECT_EQ(adfixtures::idsOf(videoFirst), juce::StringArray({ "V", "P1", "P2" }));
}

TEST(AdPlaylistOrder, shufflesTheSameWayFromTheSameStateAndCarriesTheStateOn)
{
    std::vector<AdEntry> first { ad("a"), ad("b"), ad("c"), ad("d"), ad("e") };
    auto second = first;
    uint64_t stateA = ads::kShuffleSeed;
    uint64_t stateB = ads::kShuffleSeed;
    ads::shuffleAds(first, stateA);
    ads::shuffleAds(second, stateB);
    EXPECT_EQ(adfixtures::idsOf(first), adfixtures::idsOf(second));
    EXPECT_NE(stateA, ads::kShuffleSeed);
    // Sorting removes the order, so this comparison shows that the shuffle neither lost nor
    // doubled an entry.
    auto sorted = adfixtures::idsOf(first);
    sorted.sort(false);
    EXPECT_EQ(sorted, juce::StringArray({ "a", "b", "c", "d", "e" }));

    // With one entry there is nothing to swap, and the state must not advance.
    std::vector<AdEntry> single { ad("only") };
    uint64_t untouched = ads::kShuffleSeed;
    ads::shuffleAds(single, untouched);
    EXPECT_EQ(untouched, ads::kShuffleSeed);
}

TEST(AdShowTimes, picturesAndVideoStandInsStayForTheirDurations)
{
    struct Row
    {
        float durationSec;
        int pictureMs;
        int videoStandInMs;
    };
    const Row rows[] = {
        { 1.0f, 1000, 12000 },
        { 0.5f, 1000, 12000 },
        { 1.5f, 1500, 2000 },
        { 8.0f, 8000, 8000 },
        { 10.0004f, 10000, 10000 },
        { 500.0f, 120000, 120000 },
    };
    for (const auto& row : rows)
    {
        auto entry = ad("timed");
        entry.durationSec = row.durationSec;
        EXPECT_EQ(ads::pictureDurationMs(entry), row.pictureMs) << row.durationSec;
        EXPECT_EQ(ads::videoStandInDurationMs(entry), row.videoStandInMs) << row.durationSec;
    }

    // Without a title the file name is shown, without its folders. The separator is a middle dot
    // written as UTF-8 bytes, hence fromUTF8.
    auto video = ad("v", true);
    video.file = "/ads/Videos/clip.mp4";
    EXPECT_EQ(ads::videoTitleText(video), juce::String::fromUTF8("clip.mp4  \xc2\xb7  video"));
    video.title = "Summer drop";
    video.priority = true;
    EXPECT_EQ(ads::videoTitleText(video), juce::String::fromUTF8("Summer drop  \xc2\xb7  priority video"));
}
