/*
 * Turns style values into the plan the melodic recipes follow: rhythm, answer, contour and octave
 * for the song, then counts for each layer and chord tones for each bar. The answer is derived
 * from the rhythm index, so that index must be settled first. Values fixed by the style avoid a
 * random draw, but family and dark-pocket rules may still replace them.
 */
#include "composer/melodic-motif.h"

#include "common/rounding.h"
#include "song/scale-steps.h"
#include "composer/family-words.h"
#include "song/seeded-random.h"

#include <algorithm>

namespace
{
constexpr int kForcedStraightVariant = 4;
constexpr std::array<int, 4> kPocketRhythms { 2, 3, 6, 7 };
constexpr std::array<int, 6> kHipHopRhythms { 0, 1, 4, 5, 6, 0 };
// Each entry is the fourth step of the same motifRhythmTable row plus one, such as 8 to 9 in row
// 0, so a change to that table must be carried over here.
constexpr std::array<int, kMotifRhythmCount> kDarkAnswerFourthSteps { 9, 8, 11, 11, 12, 13, 11, 12 };
constexpr int kDarkContour = 3;
constexpr int kBrightContour = 1;
constexpr int kSmoothContour = 2;
constexpr float kDarkThreshold = 0.7f;
constexpr float kBrightThreshold = 0.8f;
constexpr float kUnsetDensity = 0.01f;

bool pocketFamily(const ParsedStyle& style)
{
    return isOneOf(style.family, { "boombap", "lofi" }) || (style.family == "hiphop" && style.darkPocket);
}
} // namespace

int motifRhythmIndex(const ParsedStyle& style, uint64_t& rngState)
{
    int r = style.rhythm < 0 ? rng::topBits3(rngState) : style.rhythm;
    const int variant = style.styleVariant;
    if (variant == kForcedStraightVariant)
        r = 0;
    if (pocketFamily(style))
    {
        // Only rhythms absent from kPocketRhythms are replaced. Variant 4 set r to 0 above, yet
        // here 4 % 4 picks entry 0, which is rhythm 2.
        if (r == 0 || r == 1 || r == 4 || r == 5)
            r = kPocketRhythms[static_cast<size_t>(std::max(0, variant % 4))];
    }
    else if (style.family == "hiphop")
    {
        if (r == 2 || r == 3 || r == 7)
            r = kHipHopRhythms[static_cast<size_t>(std::max(0, variant % 6))];
    }
    // Catches a style rhythm above the table, such as 9, which becomes 7.
    return std::clamp(r, 0, kMotifRhythmCount - 1);
}

MotifRhythm answerRhythm(const ParsedStyle& style, int rhythmIndex)
{
    const int r = std::clamp(rhythmIndex, 0, kMotifRhythmCount - 1);
    if (style.darkPocket)
    {
        MotifRhythm answer = motifRhythmTable[static_cast<size_t>(r)];
        answer[1].length = 1;
        answer[3].step = kDarkAnswerFourthSteps[static_cast<size_t>(r)];
        return answer;
    }
    // The mask wraps like a remainder because the row count is a power of two: row 7 with variant
    // 3 gives 9 & 7 = 1.
    const int row = (r + style.styleVariant % 2 + 1) & (kMotifRhythmCount - 1);
    return motifRhythmTable[static_cast<size_t>(row)];
}

// The first rule that applies wins, and only the last one draws. Variant 12 with a draw of 2 gives
// 14 % 7 = 0; the 64-bit sum keeps a huge variant from overflowing.
int motifContourIndex(const ParsedStyle& style, uint64_t& rngState)
{
    int c = 0;
    if (style.contour >= 0)
        c = std::min(style.contour, kMotifContourCount - 1);
    else if (style.darkPocket || style.darkness > kDarkThreshold)
        c = kDarkContour;
    else if (style.energy > kBrightThreshold)
        c = kBrightContour;
    else if (isOneOf(style.family, { "rnb", "lofi" }))
        c = kSmoothContour;
    else
        c = std::clamp(static_cast<int>((static_cast<int64_t>(style.styleVariant) + rng::below(rngState, 3))
                                        % kMotifContourCount),
                       0, kMotifContourCount - 1);
    // Only a contour fixed by the style can be 1, 5 or 6 here, since the dark pocket otherwise
    // chose 3 already.
    if (style.darkPocket && (c == 1 || c == 5 || c == 6))
        c = kDarkContour;
    return c;
}

int motifBaseOctave(const ParsedStyle& style)
{
    // Darkness is tested before energy, so darkness 0.8 with energy 0.9 still gives 4.
    if (style.darkness > kDarkThreshold || style.darkPocket)
        return 4;
    return style.energy > kBrightThreshold ? 5 : 4;
}

MelodicLayer layerForDensity(float partDensity, float fallbackDensity)
{
    MelodicLayer layer;
    const float d = partDensity > kUnsetDensity ? partDensity : fallbackDensity;
    layer.density = d;
    layer.sustainCount = d < 0.35f ? 2 : (d < 0.55f ? 3 : 4);
    layer.stabCount = d > 0.55f ? 4 : 3;
    // Density 0.5 gives 1.5, rounded half to even to 2, so brokenCount is 4.
    layer.brokenCount = std::clamp(rounding::toIntHalfEven(3.0f * d), 0, 4) + 2;
    layer.complexityFactor = 0.7f + 0.6f * d;
    return layer;
}

MelodicBar melodicBarOf(const ParsedStyle& style, const MelodicSongPlan& plan, int registerBase, int b)
{
    MelodicBar bar;
    bar.index = b;
    bar.phrasePosition = b % 4;
    bar.degree = style.degrees[static_cast<size_t>(bar.phrasePosition)];
    // Stacks every second scale step: degree 3 takes steps 3, 5, 7 and 9.
    for (size_t t = 0; t < bar.tones.size(); ++t)
        bar.tones[t] = scaleStepPitch(registerBase, plan.scaleIndex, bar.degree + 2 * static_cast<int>(t));
    bar.rhythm = bar.phrasePosition == 1 ? plan.answer : plan.motif;
    return bar;
}
