/*
 * Decides which ads suit the current genre, emotion and tempo, how often each appears and how long
 * it stays. buildPlaylist() filters the catalog with qualifies(), turns each adWeight() into a
 * number of copies, then shuffles and spreads pictures and videos apart. It relies on context tags
 * that updateContext() has normalised, since tags are compared exactly. The caller owns the random
 * state, which is passed by reference.
 */
#include "account-ui/ad-playlist.h"

#include "common/rounding.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float kPriorityBonus = 3.0f;
constexpr float kGenreBonus = 1.5f;
constexpr float kEmotionBonus = 1.0f;
constexpr float kTempoBonus = 0.5f;

constexpr double kShortestPictureMs = 1000.0;
constexpr double kShortestStandInMs = 2000.0;
constexpr double kLongestShowMs = 120000.0;
constexpr int kUntimedStandInMs = 12000;

juce::String beforeFirst(const juce::String& text, const char* separator)
{
    return text.upToFirstOccurrenceOf(separator, false, false).trim();
}

int roundedMs(float seconds, double shortestMs)
{
    // Clamping before rounding keeps the result at or below 120000, well within an int.
    return rounding::toIntHalfAwayFromZero(std::clamp(static_cast<double>(seconds) * 1000.0, shortestMs, kLongestShowMs));
}
} // namespace

namespace ads
{
juce::String normaliseAdTag(const juce::String& text)
{
    // Keeps the first of several names: "Hip Hop, Trap" becomes "hip hop" and "Lo-Fi/Chill"
    // becomes "lo-fi". Text without a separator passes through whole.
    return beforeFirst(beforeFirst(text.trim().toLowerCase(), ","), "/");
}

ContextUpdate updateContext(const AdContext& stored, const juce::String& genreText, const juce::String& emotionText,
                            int bpm)
{
    const auto genre = normaliseAdTag(genreText);
    const auto emotion = normaliseAdTag(emotionText);
    ContextUpdate update { stored, false };
    update.context.bpm = std::clamp(bpm, kLowestContextBpm, kHighestContextBpm);
    if (genre != stored.genre || emotion != stored.emotion)
    {
        // An empty tag does not erase the stored one.
        if (genre.isNotEmpty())
            update.context.genre = genre;
        if (emotion.isNotEmpty())
            update.context.emotion = emotion;
        update.rebuild = true;
    }
    else
    {
        // The clamped tempo is compared, so two tempos beyond the same limit count as no change.
        update.rebuild = update.context.bpm != stored.bpm;
    }
    return update;
}

bool qualifies(const AdEntry& entry, const AdContext& context)
{
    if (!entry.enabled)
        return false;
    // Comes before the tempo and tag tests so that a priority ad passes whatever its targeting.
    if (entry.priority)
        return true;
    if (context.bpm < entry.bpmMin || context.bpm > entry.bpmMax)
        return false;
    const bool emotionMatches = entry.emotions.contains(context.emotion);
    if (entry.genres.isEmpty())
        return entry.emotions.isEmpty() || emotionMatches;
    // One matching list is enough: an ad for "trap" and "dark" also qualifies for a "house" song
    // that is "dark".
    return entry.genres.contains(context.genre) || (!entry.emotions.isEmpty() && emotionMatches);
}

float adWeight(const AdEntry& entry, const AdContext& context)
{
    float weight = entry.frequency;
    if (entry.priority)
        weight += kPriorityBonus;
    if (entry.genres.contains(context.genre))
        weight += kGenreBonus;
    if (entry.emotions.contains(context.emotion))
        weight += kEmotionBonus;
    if (entry.bpmMin < entry.bpmMax)
    {
        const float centre = static_cast<float>(entry.bpmMin + entry.bpmMax) / 2.0f;
        // The floor of 1 softens very narrow ranges: for 120 to 121 at tempo 120, closeness is
        // 0.5, where the true half range of 0.5 would give 0.
        const float halfRange = std::max(static_cast<float>(entry.bpmMax - entry.bpmMin) / 2.0f, 1.0f);
        const float closeness = 1.0f - std::abs(static_cast<float>(context.bpm) - centre) / halfRange;
        // The bonus fades from 0.5 at the centre to 0 at the edges: for 120 to 140, tempo 130 adds
        // 0.5 and 135 adds 0.25. The max matters for priority ads, which can get here with a tempo
        // outside their range.
        weight += kTempoBonus * std::max(0.0f, closeness);
    }
    return weight;
}

int copiesForWeight(float weight)
{
    // At least one copy, so a qualifying ad with weight 0.1 still appears.
    return std::clamp(rounding::toIntHalfAwayFromZero(weight), 1, kMostCopies);
}

void shuffleAds(std::vector<AdEntry>& playlist, uint64_t& randomState)
{
    if (playlist.size() < 2)
        return;
    // Fills the list from the back, swapping each last open place with a randomly drawn one.
    for (auto n = static_cast<int>(playlist.size()); n >= 2; --n)
        std::swap(playlist[static_cast<size_t>(n - 1)], playlist[static_cast<size_t>(rng::below(randomState, n))]);
}

void alternateKinds(std::vector<AdEntry>& playlist)
{
    for (size_t position = 1; position + 1 < playlist.size(); ++position)
    {
        if (playlist[position].isVideo != playlist[position - 1].isVideo)
            continue;
        // Takes the nearest later entry of the other kind: video, video, picture, picture becomes
        // video, picture, video, picture. When one kind runs out, the rest stays as a run.
        const auto other = std::find_if(playlist.begin() + static_cast<std::ptrdiff_t>(position) + 1, playlist.end(),
                                        [&](const AdEntry& entry) { return entry.isVideo != playlist[position].isVideo; });
        if (other != playlist.end())
            std::swap(playlist[position], *other);
    }
}

std::vector<AdEntry> buildPlaylist(const std::vector<AdEntry>& catalog, const AdContext& context,
                                   uint64_t& randomState)
{
    std::vector<AdEntry> playlist;
    for (const auto& entry : catalog)
        if (qualifies(entry, context))
            playlist.insert(playlist.end(), static_cast<size_t>(copiesForWeight(adWeight(entry, context))), entry);
    // Shuffling has to come first, since it would undo the alternation.
    shuffleAds(playlist, randomState);
    alternateKinds(playlist);
    return playlist;
}

int pictureDurationMs(const AdEntry& entry)
{
    return roundedMs(entry.durationSec, kShortestPictureMs);
}

int videoStandInDurationMs(const AdEntry& entry)
{
    // A catalog entry without a duration arrives as exactly 1 second and so gets 12000 ms here,
    // while 1.5 seconds is raised to 2000 ms.
    return entry.durationSec > 1.0f ? roundedMs(entry.durationSec, kShortestStandInMs) : kUntimedStandInMs;
}

juce::String videoTitleText(const AdEntry& entry)
{
    const auto title = entry.title.isNotEmpty() ? entry.title : juce::File(entry.file).getFileName();
    return title + juce::String::fromUTF8(entry.priority ? "  \xc2\xb7  priority video" : "  \xc2\xb7  video");
}
} // namespace ads
