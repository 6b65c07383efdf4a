#pragma once

#include "account-ui/ad-catalog.h"

#include <cstdint>
#include <vector>

// Which ads play, how often and in what order: the targeting rules of the banner as plain
// functions. Ads that fit what the user is making get more copies; the copies are shuffled
// and pictures and videos are made to alternate.
struct AdContext
{
    juce::String genre = "trap";
    juce::String emotion = "dark";
    int bpm = 140;
};

namespace ads
{
inline constexpr int kLowestContextBpm = 40;
inline constexpr int kHighestContextBpm = 300;
inline constexpr int kMostCopies = 12;
inline constexpr uint64_t kShuffleSeed = 0xADADC0DEULL;

/** Trimmed and lower-cased, cut before the first "," and then before the first "/" (each
    part trimmed): "Trap, dark / moody" becomes "trap". */
juce::String normaliseAdTag(const juce::String& text);

/** What the banner's targeting becomes when the editor reports genre, emotion and tempo, and
    whether the playlist must be rebuilt for it. */
struct ContextUpdate
{
    AdContext context;
    bool rebuild = false;
};
ContextUpdate updateContext(const AdContext& stored, const juce::String& genreText, const juce::String& emotionText,
                            int bpm);

/** Whether an ad may enter the playlist in the context: enabled, and priority or on target. */
bool qualifies(const AdEntry& entry, const AdContext& context);

/** The ad's weight: its frequency plus the bonuses for priority, genre, emotion and tempo. */
float adWeight(const AdEntry& entry, const AdContext& context);

/** The copies a weight gets: rounded half away from zero, 1 to kMostCopies. */
int copiesForWeight(float weight);

/** Shuffles with the banner's generator, whose state carries over to the next shuffle. */
void shuffleAds(std::vector<AdEntry>& playlist, uint64_t& randomState);

/** Moves the next ad of the other kind forward wherever two of a kind would follow each other. */
void alternateKinds(std::vector<AdEntry>& playlist);

/** The weighted, shuffled, alternating playlist of the catalog's qualifying ads. */
std::vector<AdEntry> buildPlaylist(const std::vector<AdEntry>& catalog, const AdContext& context,
                                   uint64_t& randomState);

/** How long a picture stays: durationSec as milliseconds, 1 to 120 s. */
int pictureDurationMs(const AdEntry& entry);

/** How long a video's still or title stays in place of the video: durationSec as
    milliseconds, 2 to 120 s, or 12 s when durationSec is 1 or less. */
int videoStandInDurationMs(const AdEntry& entry);

/** The text shown for a video without a still: its title (the file name when the title is
    empty), then "  ·  priority video" or "  ·  video". */
juce::String videoTitleText(const AdEntry& entry);
} // namespace ads
