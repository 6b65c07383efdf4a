/*
 * Chooses a chord quality for each performed bar and then picks concrete pitches that move
 * smoothly from one bar to the next. planRnbHarmony draws the qualities and fills in the chord
 * tones; voiceRnbChord takes that list, builds three candidates per chord from the recipes and
 * keeps the cheapest by rnbVoiceLeadingCost. Each winner becomes the reference for the next chord,
 * so a change in one bar can alter all later voicings. Both stages advance the caller's generator,
 * and harmony must be planned first.
 */
#include "performers/rnb-chord-voicing.h"

#include "performers/chord-voicing.h"
#include "performers/performer-steps.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{
using namespace RnbQuality;

// Indexed by RnbQuality value, so the order must match the enum.
constexpr std::array<const char*, 13> kQualityNames { "maj7", "min7", "dom7", "min9", "maj9", "dom9", "add9",
                                                      "6-9",  "sus2", "sus4", "shell", "rootless", "open" };

/** A quality table read left to right: the first threshold above the draw wins; the last row
    takes everything left. */
struct QualityStep
{
    float below;
    int quality;
};

// Thresholds are cumulative and must rise: a draw of 0.75 passes 0.45 and 0.7 and stops at 0.85,
// giving Sus4 a 15% share. The closing 2.0 lies above any draw, so the last row takes the
// remainder.
constexpr QualityStep kDominantSteps[] { { 0.45f, Dom7 }, { 0.7f, Dom9 }, { 0.85f, Sus4 }, { 2.0f, Shell } };
constexpr QualityStep kMinorDownbeatSteps[] { { 0.55f, Min9 }, { 2.0f, Min7 } };
constexpr QualityStep kMinorSteps[] { { 0.35f, Min7 },     { 0.55f, Min9 }, { 0.7f, Shell },
                                      { 0.82f, Rootless }, { 0.92f, Add9 }, { 2.0f, Open } };
constexpr QualityStep kMajorSteps[] { { 0.3f, Maj7 }, { 0.5f, Maj9 }, { 0.65f, SixNine }, { 0.78f, Add9 },
                                      { 0.88f, Open }, { 0.94f, Sus2 }, { 2.0f, Shell } };

template <size_t N>
int qualityOf(const QualityStep (&steps)[N], float u)
{
    for (const QualityStep& step : steps)
        if (u < step.below)
            return step.quality;
    return steps[N - 1].quality;
}

bool isMinorKey(int scaleIndex) { return (scaleIndex >= 1 && scaleIndex <= 5) || scaleIndex > 7; }

// Degrees count from 0. The caller tests degree 4 first, so the dominant never gets here; degrees
// that return false use the major table.
bool isMinorColourDegree(int degree, bool minorKey)
{
    if (minorKey)
        return degree == 0 || degree == 1;
    return degree == 1 || degree == 2 || degree == 5;
}

constexpr int kHighest = 96;
constexpr int kLowest = 28;

int tone(int x) { return std::clamp(x, kLowest, kHighest); }
// Clamping before adding the octave keeps the result within 28..96: 60 becomes 72, but 90 is first
// cut to 84 and gives 96. The sus recipes below limit the root in the same way before adding their
// interval.
int octaveUp(int x) { return std::clamp(x, 16, 84) + 12; }

/** The recipe's notes in the order pushed; shell, rootless and open draw once. */
std::vector<int> recipeNotes(int quality, const RnbBarChord& c, uint64_t& state)
{
    const int low = rnbLowRoot(c.root);
    switch (quality)
    {
    case Maj7:
    case Min7:
    case Dom7:
        return { low, tone(c.third), tone(c.fifth), tone(c.seventh) };
    case Min9:
    case Maj9:
    case Dom9:
        return { low, tone(c.third), tone(c.fifth), tone(c.seventh), tone(c.ninth) };
    case Add9:
        return { low, tone(c.third), tone(c.fifth), tone(c.ninth) };
    case SixNine:
        return { low, tone(c.third), tone(c.sixth), tone(c.ninth) };
    case Sus2:
        return { low, std::clamp(c.root, 26, 94) + 2, tone(c.fifth) };
    case Sus4:
        return { low, std::clamp(c.root, 23, 91) + 5, tone(c.fifth) };
    case Rootless:
    {
        // The root is left out, so the first note is the third; that is the note voiceRnbChord may
        // raise by an octave.
        std::vector<int> notes { tone(c.third), tone(c.seventh), tone(c.ninth) };
        if (rng::unitFloat(state) < 0.4f)
            notes.push_back(octaveUp(c.fifth));
        return notes;
    }
    case Open:
    {
        std::vector<int> notes { low, tone(c.fifth), octaveUp(c.third) };
        if (rng::unitFloat(state) < 0.5f)
            notes.push_back(octaveUp(c.seventh));
        return notes;
    }
    default:
    {
        std::vector<int> notes { low, tone(c.third) };
        if (rng::unitFloat(state) < 0.55f)
            notes.push_back(tone(c.seventh));
        return notes;
    }
    }
}

/** The three recipes a chord tries; a seventh chord may turn into its ninth or its colour. */
std::array<int, 3> candidatesOf(int quality)
{
    switch (quality)
    {
    case Maj7: return { Maj7, Maj9, SixNine };
    case Min7: return { Min7, Min9, Rootless };
    case Dom7: return { Dom7, Dom9, Sus4 };
    // The three tries share a recipe but can still differ, through its optional note or the octave
    // raise drawn for each try.
    default: return { quality, quality, quality };
    }
}
} // namespace

juce::String rnbQualityName(int quality)
{
    if (quality < 0 || quality >= static_cast<int>(kQualityNames.size()))
        return kQualityNames[Shell];
    return kQualityNames[static_cast<size_t>(quality)];
}

// Raising the root to at least 40 first keeps the result at 28 or above: 60 gives 48, while 36
// gives 28 rather than 24.
int rnbLowRoot(int root) { return std::min(std::max(root, 40) - 12, kHighest); }

std::vector<RnbBarChord> planRnbHarmony(const ParsedStyle& style, uint64_t& rngState)
{
    const int bars = performedBars(style);
    const bool minorKey = isMinorKey(style.scaleIndex);
    std::vector<RnbBarChord> chords;
    chords.reserve(static_cast<size_t>(bars));
    for (int b = 0; b < bars; ++b)
    {
        RnbBarChord c;
        c.bar = b;
        // The progression has four degrees and repeats, so bar 5 uses the degree at index 1.
        c.degree = style.degrees[static_cast<size_t>(b % 4)];
        const float u = rng::unitFloat(rngState);
        if (c.degree == 4)
            c.quality = qualityOf(kDominantSteps, u);
        else if (isMinorColourDegree(c.degree, minorKey))
            c.quality = b % 4 == 0 ? qualityOf(kMinorDownbeatSteps, u) : qualityOf(kMinorSteps, u);
        else
            c.quality = qualityOf(kMajorSteps, u);

        chordTones(style, b, 0, c.root, c.third, c.fifth, c.seventh);
        // Dominant chords take a minor seventh above the root, 70 over a root of 60, in place of
        // the one chordTones supplied. This must follow that call or it would be overwritten. Sus4
        // and Shell on the same degree keep the supplied seventh.
        if (c.quality == Dom7 || c.quality == Dom9)
            c.seventh = std::min(c.root + 10, 127);
        c.ninth = std::min(c.root + 14, 127);
        c.sixth = std::min(c.root + 9, 127);
        c.name = rnbQualityName(c.quality);
        chords.push_back(c);
    }
    return chords;
}

float rnbVoiceLeadingCost(const std::vector<int>& previous, const std::vector<int>& candidate)
{
    // Also guards the dereferences of minmax_element below, which need a note in each list.
    if (previous.empty() || candidate.empty())
        return 0.0f;
    int common = 0;
    int move = 0;
    for (int c : candidate)
    {
        int nearest = 99;
        for (int p : previous)
        {
            // Counts matching pairs by pitch class, so a tone doubled at the octave in the
            // previous voicing counts twice. The extra +12 keeps the class positive for negative
            // input.
            if (((p % 12) + 12) % 12 == ((c % 12) + 12) % 12)
                ++common;
            nearest = std::min(nearest, std::abs(c - p));
        }
        move += nearest;
    }
    const auto [candidateLow, candidateTop] = std::minmax_element(candidate.begin(), candidate.end());
    const auto [previousLow, previousTop] = std::minmax_element(previous.begin(), previous.end());
    // The cost can be negative. From {48, 64, 67, 71} to {45, 64, 67, 72} the top moves 1 (2.2),
    // two tones are shared (-7) and the average move is 1, giving -3.8.
    float cost = 2.2f * static_cast<float>(std::abs(*candidateTop - *previousTop)) - 3.5f * static_cast<float>(common)
                 + static_cast<float>(move) / static_cast<float>(candidate.size());
    const int bassDistance = std::abs(*candidateLow - *previousLow);
    // Bass moves up to a fifth are free here; beyond that each semitone adds 4, so an octave leap
    // costs 20 more.
    if (bassDistance > 7)
        cost += 4.0f * static_cast<float>(bassDistance - 7);
    return cost;
}

std::vector<RnbVoicing> voiceRnbChord(const std::vector<RnbBarChord>& chords, uint64_t& rngState, float w)
{
    std::vector<RnbVoicing> voicings;
    voicings.reserve(chords.size());
    std::vector<int> previous;
    int prevTop = -1;
    for (const RnbBarChord& chord : chords)
    {
        float bestCost = 1e9f;
        RnbVoicing best;
        best.bar = chord.bar;
        for (int quality : candidatesOf(chord.quality))
        {
            std::vector<int> notes = recipeNotes(quality, chord, rngState);
            // Must run before sorting, while the front is still the recipe's first note, usually
            // the low root. The draw is skipped for the first chord and for two-note shells, so
            // the number of generator steps varies.
            if (prevTop >= 1 && notes.size() >= 3 && rng::unitFloat(rngState) < 0.65f)
                notes.front() = octaveUp(notes.front());
            // std::unique removes only neighbouring equals, hence the sort. Duplicates can arise
            // when the raised root lands on another chord tone.
            std::sort(notes.begin(), notes.end());
            notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
            fitRegister(notes, prevTop);
            // Thinning keeps the first three notes and comes before the cost, so candidates are
            // compared as they will be played.
            if (w < 0.45f && notes.size() >= 4)
                notes.resize(3);
            const float cost = rnbVoiceLeadingCost(previous, notes);
            // The strict comparison lets the earlier candidate win a tie. All costs are 0 for the
            // first chord, so it takes its own quality, yet the other candidates still use up
            // their draws.
            if (cost < bestCost)
            {
                bestCost = cost;
                best.pitches = std::move(notes);
                best.name = rnbQualityName(quality);
            }
        }
        // Copied before best is moved into the result, because the next chord is measured against
        // these pitches.
        previous = best.pitches;
        prevTop = previous.empty() ? -1 : previous.back();
        voicings.push_back(std::move(best));
    }
    return voicings;
}
