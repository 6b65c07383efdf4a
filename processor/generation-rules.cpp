/*
 * Decides what a new song is made from: its genre name, tempo, matched reference, seed and status
 * line. Each rule is a ladder of tests in which the first match wins, so the order of the tests
 * carries the priority. Only generationSeed reads the clock; the others depend on their arguments
 * and fixed tables.
 */
#include "processor/generation-rules.h"

#include "common/rounding.h"
#include "style/style-tags.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::array<const char*, 4> kHipHopSpellings { "Hip Hop/Trap/Rap", "Hip-Hop", "Hip Hop", "hiphop" };
constexpr const char* kHipHopGenre = "Trap";
constexpr const char* kReferenceGenre = "Auto (reference)";
constexpr const char* kUnmatchedReferenceGenre = "pop";
constexpr const char* kSeparator = "  |  ";

// Share of the learned tempo in a song whose reference is too short to carry one.
constexpr double kTasteTempoPull = 0.35;
constexpr int kShortestTempoReference = 3;

constexpr uint32_t kGoldenRatioMultiplier = 0x9E3779B9u;
constexpr int kClockShift = 7;
} // namespace

juce::String normaliseGenreName(const juce::String& genre, const juce::String& reference)
{
    const auto trimmed = genre.trim();
    // Runs before the reference is looked at, so a hip-hop spelling wins over any style tag.
    for (const auto* spelling : kHipHopSpellings)
        if (trimmed.equalsIgnoreCase(spelling))
            return kHipHopGenre;

    const auto* tag = matchReferenceStyleTag(reference);
    if (trimmed.equalsIgnoreCase(kReferenceGenre))
        return tag != nullptr ? juce::String(tag->genre) : juce::String(kUnmatchedReferenceGenre);
    // A tag fills in only a blank genre; a named one is returned as it was given, outer blanks
    // included.
    if (trimmed.isEmpty() && tag != nullptr)
        return tag->genre;
    return genre;
}

juce::String referenceLabel(const ResolvedReference& reference)
{
    if (reference.title.isEmpty())
        return reference.display;
    if (reference.artist.isEmpty())
        return reference.title;
    return reference.title + " - " + reference.artist;
}

int chooseSongTempo(const TempoInputs& inputs)
{
    const int requested = inputs.requestedBpm;
    // A request outside the range is ignored rather than clamped, and the tempo then comes from
    // the composed song or the parameter.
    const bool isRequest = requested >= kLowestSongBpm && requested <= kHighestSongBpm;
    int tempo = 0;
    if (isRequest)
        tempo = requested;
    else if (inputs.keepComposedTempo || inputs.composedHasMatchedReference)
        tempo = inputs.composedBpm;
    else
        tempo = rounding::toIntHalfAwayFromZero(inputs.bpmParameter);
    // The composed tempo and the parameter have not been checked yet, so the range is enforced
    // here.
    tempo = std::clamp(tempo, kLowestSongBpm, kHighestSongBpm);

    // A request above the range does not get the pull, because only one below the lowest tempo
    // passes this test.
    if (requested < kLowestSongBpm && inputs.taste.samples >= 1
        && inputs.referenceLabel.trim().length() < kShortestTempoReference && inputs.keepComposedTempo)
    {
        // With a tempo of 140 and a learned 100 this gives 91 + 35 = 126.
        const double pulled = (1.0 - kTasteTempoPull) * tempo + kTasteTempoPull * inputs.taste.bpm;
        tempo = std::clamp(rounding::toIntHalfAwayFromZero(pulled), kLowestSongBpm, kHighestSongBpm);
    }
    return tempo;
}

juce::String chooseMatchedReference(const juce::String& composed, int requestedBpm, const juce::String& label,
                                    const ResolvedReference& reference)
{
    // A reference that is already composed is kept by both tests; with a requested tempo, the
    // typed label comes before the resolved title.
    if (requestedBpm >= kLowestSongBpm && composed.isEmpty() && label.trim().isNotEmpty())
        return label.trim();
    if (composed.isEmpty() && reference.title.isNotEmpty())
        return referenceLabel(reference);
    return composed;
}

uint32_t mixGenerationSeed(uint32_t ticks, int variationBefore, int64_t wallClockMs)
{
    // The clock keeps its low 32 bits and moves up by 7, so one millisecond changes the seed by
    // 128 steps, clear of the low bits where small variation numbers sit. Unsigned arithmetic
    // makes the overflow wrap harmlessly.
    const uint32_t clock = static_cast<uint32_t>(static_cast<uint64_t>(wallClockMs)) << kClockShift;
    return (ticks * kGoldenRatioMultiplier) ^ (static_cast<uint32_t>(variationBefore) + 1u) ^ clock;
}

uint32_t generationSeed(uint32_t requested, int variationBefore)
{
    // Zero means no request; any other seed is passed through, so the caller can repeat it.
    if (requested != 0)
        return requested;
    const auto ticks = static_cast<uint32_t>(static_cast<uint64_t>(juce::Time::getHighResolutionTicks()));
    return mixGenerationSeed(ticks, variationBefore, juce::Time::currentTimeMillis());
}

juce::String generationStatusLine(const juce::String& summary, const ResolvedReference& reference)
{
    if (!reference.verified || reference.title.isEmpty())
        return summary;
    // The separator appears only after a non-empty summary, so the line never starts with it.
    return summary + (summary.isNotEmpty() ? kSeparator : "") + "ref: " + referenceLabel(reference) + " ("
           + reference.source + ")";
}
