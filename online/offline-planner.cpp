/*
 * Builds a song plan without a network call, from the words of the request, an optional chart
 * climate, the user's taste and a seed. planOffline scores five axes by keywords, mixes in the
 * climate, adds random jitter and limits each axis, then settles rhythm, contour, hook, family and
 * scale, and blends in the taste last. Every random choice comes from one PlanDraws stream, so
 * equal inputs with an equal seed give an equal plan. Adding, removing or reordering a draw
 * changes every later choice for the same seed, and some draws happen only on certain branches.
 */
#include "online/offline-planner.h"

#include "common/decimal-text.h"
#include "genres/genre-vocabulary.h"
#include "song/seeded-random.h"

#include <array>
#include <span>

namespace
{
// Artist words that mark the dark hip-hop sound (list A: they also darken and thin a plan)
// and the dark R&B and hip-hop artists that only steer a hip-hop request to the dark style.
constexpr std::array<const char*, 2> kDarkArtistWordsA { kDarkHipHopArtist, kDarkHipHopLabel };
constexpr std::array<const char*, 4> kDarkArtistWordsB { "the weeknd", "after hours", "conway the machine",
                                                         "benny the butcher" };

constexpr std::array<const char*, 8> kFamilyTable { "trap", "drill", "hiphop", "rnb", "pop", "phonk", "boombap", "house" };
// Subsets of the general draws in planOffline, where rhythm runs from 0 to 7 and contour from 0 to
// 9; entries must stay inside those ranges.
constexpr std::array<int, 4> kDarkRhythms { 2, 3, 6, 7 };
constexpr std::array<int, 4> kDarkContours { 0, 2, 3, 4 };
// Dorian, Phrygian, Mixolydian, Minor Pentatonic, Harmonic Minor, Lydian.
constexpr std::array<int, 6> kScaleModes { 2, 3, 6, 5, 4, 7 };

constexpr int kNaturalMinorMode = 1;
constexpr int kMajorMode = 0;

constexpr std::array<const char*, 7> kEnergyRaising { "hype", "rage", "aggressive", "hard", "club", "party", "fast" };
constexpr std::array<const char*, 7> kEnergyLowering { "chill", "soft", "sad", "lofi", "calm", "slow", "ambient" };
constexpr std::array<const char*, 9> kDarknessRaising { "dark", "drill", "horror", "minor", "cold", "noir", "trap",
                                                        kDarkArtistWordsA[0], kDarkArtistWordsA[1] };
constexpr std::array<const char*, 6> kDarknessLowering { "bright", "happy", "summer", "gospel", "major", "uplifting" };
// Words are matched as parts of the text, so a stem such as "syncop" covers both "syncopated" and
// "syncopation".
constexpr std::array<const char*, 6> kDensityRaising { "busy", "complex", "fill", "roll", "arp", "syncop" };
constexpr std::array<const char*, 6> kDensityLowering { "sparse", "minimal", "space", "simple", kDarkArtistWordsA[0],
                                                        kDarkArtistWordsA[1] };
constexpr std::array<const char*, 6> kSwingRaising { "swing", "bounce", "groove", "shuffle", "rnb", "soul" };
constexpr std::array<const char*, 5> kLeapRaising { "anthem", "hook", "big", "wide", "epic" };
constexpr std::array<const char*, 3> kLeapLowering { "stepwise", "smooth", "legato" };

using Words = std::span<const char* const>;

// One row of the keyword score table: every word present moves the axis once.
struct AxisWords
{
    float base;
    float raise;
    Words raisingWords;
    float lower;
    Words loweringWords;
};

constexpr AxisWords kEnergyWords { 0.55f, 0.08f, kEnergyRaising, 0.07f, kEnergyLowering };
constexpr AxisWords kDarknessWords { 0.50f, 0.08f, kDarknessRaising, 0.07f, kDarknessLowering };
constexpr AxisWords kDensityWords { 0.55f, 0.06f, kDensityRaising, 0.05f, kDensityLowering };
// Swing has no lowering words, so its lower step of 0 is never applied.
constexpr AxisWords kSwingWords { 0.12f, 0.05f, kSwingRaising, 0.0f, {} };
constexpr AxisWords kLeapWords { 0.40f, 0.06f, kLeapRaising, 0.04f, kLeapLowering };

constexpr std::array<const char*, 4> kHipHopWords { "hiphop", "hip hop", "hip-hop", "rap" };
constexpr std::array<const char*, 4> kDarkMoodWords { "dark", "noir", "moody", "melanchol" };

// The climate's share of energy, darkness and leap when it comes from learned data.
constexpr float kClimateShare = 0.35f;
constexpr float kClimateFamilyChance = 0.55f;
constexpr float kRandomFamilyChance = 0.22f;
constexpr float kClimateScaleReplaceChance = 0.55f;
constexpr float kScaleModeChance = 0.40f;
constexpr float kDarkScaleThreshold = 0.55f;
constexpr float kMinorThreshold = 0.48f;

struct Range
{
    float low;
    float high;
};
constexpr Range kEnergyRange { 0.15f, 0.98f };
constexpr Range kDarknessRange { 0.10f, 0.95f };
constexpr Range kDensityRange { 0.22f, 0.95f };
constexpr Range kSwingRange { 0.00f, 0.40f };
constexpr Range kLeapRange { 0.12f, 0.92f };

// Full widths of the random spread, not distances to each side: 0.34 means up to 0.17 up or down.
constexpr float kEnergyJitter = 0.34f;
constexpr float kDarknessJitter = 0.34f;
constexpr float kDensityJitter = 0.36f;
constexpr float kSwingJitter = 0.18f;
constexpr float kLeapJitter = 0.32f;

constexpr float kHookBase = 0.35f;
constexpr float kHookPerEnergy = 0.35f;

constexpr float kTasteRateBase = 0.06f;
constexpr float kTasteRatePerSample = 0.008f;
constexpr float kTasteRateLow = 0.08f;
constexpr float kTasteRateHigh = 0.18f;

constexpr int kSummaryDecimals = 2;

float clampTo(float value, Range range)
{
    return juce::jlimit(range.low, range.high, value);
}

bool containsAny(const juce::String& text, Words words)
{
    for (const auto* word : words)
        if (text.contains(word))
            return true;
    return false;
}

// Counts a word once however often it occurs: "dark drill" gives a darkness of 0.50 + 2 x 0.08 =
// 0.66. The score is not limited here, and all seven raising words bring energy to 1.11;
// planOffline limits it after the jitter.
float keywordScore(const juce::String& text, const AxisWords& axis)
{
    float value = axis.base;
    for (const auto* word : axis.raisingWords)
        if (text.contains(word))
            value += axis.raise;
    for (const auto* word : axis.loweringWords)
        if (text.contains(word))
            value -= axis.lower;
    return value;
}

// The planner's own stream of the system generator, seeded from the take's seed.
class PlanDraws
{
public:
    explicit PlanDraws(uint32_t seed) : state(rng::stateFromScaledSeed(seed)) {}

    // Each call advances the state, so calls cannot be repeated or skipped without shifting the
    // draws that follow.
    float uniform() { return rng::unitFloat(state); }

    // Gives an index from 0 to count - 1, for a count of at least 1: a draw of 0.99 with a count
    // of 8 gives 7.92, cut to 7. The limit keeps the index inside a table even if the product
    // reaches count.
    int integer(int count)
    {
        const auto drawn = static_cast<int>(uniform() * static_cast<float>(count));
        return juce::jlimit(0, count - 1, drawn);
    }

private:
    uint64_t state;
};

float jittered(float value, float amplitude, PlanDraws& draws)
{
    return value + amplitude * (draws.uniform() - 0.5f);
}

juce::String planSummary(const AiPlan& plan)
{
    auto summary = "Composition: " + plan.family + "  e" + decimaltext::halfUp(plan.energy, kSummaryDecimals) + "  d"
                   + decimaltext::halfUp(plan.darkness, kSummaryDecimals) + "  r" + juce::String(plan.rhythm) + "  c"
                   + juce::String(plan.contour);
    if (plan.hookRepeat)
        summary << "  hook";
    return summary;
}

// The first match wins, so "drill house" gives "drill". Named styles come before the dark style,
// and the user's taste counts only when no word decided; with no samples the answer is "trap".
juce::String keywordFamily(const juce::String& text, bool darkStyle, const UserTaste& taste)
{
    if (text.contains("drill"))
        return "drill";
    if (text.contains("amapiano"))
        return "amapiano";
    if (text.contains("house") || text.contains("edm"))
        return "house";
    if (text.contains("rnb") || text.contains("r&b"))
        return "rnb";
    if (text.contains("lofi"))
        return "lofi";
    if (text.contains("boom"))
        return "boombap";
    if (darkStyle)
        return "hiphop";
    return taste.samples >= 1 ? taste.family : juce::String("trap");
}

// Replaces the family, rhythm, contour, hook and scale chosen so far, and squeezes the axes into
// narrow bands. Each axis except swing is scaled and lifted first: an energy of 0.25 gives 0.38 +
// 0.55 x 0.25 = 0.5175, while 0.55 gives 0.6825 and is held at 0.55.
void applyDarkStyle(AiPlan& plan, PlanDraws& draws)
{
    plan.family = "hiphop";
    plan.energy = juce::jlimit(0.28f, 0.55f, 0.38f + 0.55f * plan.energy);
    plan.darkness = juce::jlimit(0.68f, 0.92f, 0.78f + 0.40f * plan.darkness);
    plan.density = juce::jlimit(0.30f, 0.52f, 0.38f + 0.45f * plan.density);
    plan.swing = juce::jlimit(0.08f, 0.22f, plan.swing);
    plan.leap = juce::jlimit(0.18f, 0.34f, 0.26f + 0.40f * plan.leap);
    plan.rhythm = kDarkRhythms[static_cast<size_t>(draws.integer(static_cast<int>(kDarkRhythms.size())))];
    plan.contour = kDarkContours[static_cast<size_t>(draws.integer(static_cast<int>(kDarkContours.size())))];
    plan.hookRepeat = true;
    plan.scaleHint = kNaturalMinorMode;
    plan.isMinor = true;
}

// Settles the scale in up to three steps, each able to replace the last: the climate's scale, one
// chosen by darkness, then one from the mode table. A climate scale gets past both replacement
// draws with a chance of 0.45 x 0.60 = 27 percent.
void chooseScale(AiPlan& plan, PlanDraws& draws)
{
    const int darkOrLight = plan.darkness > kDarkScaleThreshold ? kNaturalMinorMode : kMajorMode;
    if (plan.scaleHint >= 0)
    {
        if (draws.uniform() < kClimateScaleReplaceChance)
            plan.scaleHint = darkOrLight;
    }
    else
    {
        plan.scaleHint = darkOrLight;
    }
    if (draws.uniform() < kScaleModeChance)
        plan.scaleHint = kScaleModes[static_cast<size_t>(draws.integer(static_cast<int>(kScaleModes.size())))];
    // Modes 1 to 5 are the minor ones; 0, 6 and 7 are Major, Mixolydian and Lydian. Darkness has
    // its own, lower threshold here, so 0.50 sets isMinor even when the scale chosen is major.
    plan.isMinor = plan.darkness > kMinorThreshold || (plan.scaleHint >= 1 && plan.scaleHint <= 5);
}
} // namespace

AiPlan planOffline(const juce::String& genre, const juce::String& emotion, const juce::String& reference,
                   const ChartClimate& climate, uint32_t seed, const UserTaste& taste)
{
    AiPlan plan;
    plan.valid = true;
    // Marks that no scale is chosen yet; chooseScale tells a climate's scale from none by the
    // sign.
    plan.scaleHint = -1;
    PlanDraws draws(seed);

    // The keywords are lower case, so the text must be too. The spaces keep the end of one field
    // from forming a word with the start of the next.
    const auto text = (genre + " " + emotion + " " + reference).toLowerCase();
    plan.energy = keywordScore(text, kEnergyWords);
    plan.darkness = keywordScore(text, kDarknessWords);
    plan.density = keywordScore(text, kDensityWords);
    plan.swing = keywordScore(text, kSwingWords);
    plan.leap = keywordScore(text, kLeapWords);

    if (climate.valid)
    {
        // Density and swing keep their keyword scores. An own energy of 0.55 and a climate energy
        // of 0.80 give 0.65 x 0.55 + 0.35 x 0.80 = 0.6375.
        constexpr float ownShare = 1.0f - kClimateShare;
        plan.energy = ownShare * plan.energy + kClimateShare * climate.energy;
        plan.darkness = ownShare * plan.darkness + kClimateShare * climate.darkness;
        plan.leap = ownShare * plan.leap + kClimateShare * climate.leap;
        plan.scaleHint = climate.scaleHint;
        // Draws only when the climate names a family, so an empty one leaves the stream where it
        // was.
        if (climate.family.isNotEmpty() && draws.uniform() < kClimateFamilyChance)
            plan.family = climate.family;
    }

    plan.energy = clampTo(jittered(plan.energy, kEnergyJitter, draws), kEnergyRange);
    plan.darkness = clampTo(jittered(plan.darkness, kDarknessJitter, draws), kDarknessRange);
    plan.density = clampTo(jittered(plan.density, kDensityJitter, draws), kDensityRange);
    plan.swing = clampTo(jittered(plan.swing, kSwingJitter, draws), kSwingRange);
    plan.leap = clampTo(jittered(plan.leap, kLeapJitter, draws), kLeapRange);

    plan.rhythm = draws.integer(8);
    plan.contour = draws.integer(10);

    // Energy has been limited by now, so the chance runs from about 0.40 at 0.15 to about 0.69 at
    // 0.98. The draw is made even when "chorus" or "hook" forces the repeat, which keeps later
    // draws the same with or without those words.
    const bool hookChance = draws.uniform() < kHookBase + kHookPerEnergy * plan.energy;
    plan.hookRepeat = hookChance || text.contains("chorus") || text.contains("hook");

    const bool hipHop = containsAny(text, kHipHopWords) || genre.toLowerCase().contains("hip");
    // A dark word alone is not enough; the request must also count as hip-hop. "rap" is found
    // inside "trap" as well, so a dark trap request takes this style too.
    const bool darkStyle = hipHop
                           && (containsAny(text, kDarkMoodWords) || containsAny(text, kDarkArtistWordsA)
                               || containsAny(text, kDarkArtistWordsB));

    if (plan.family.isEmpty())
        plan.family = keywordFamily(text, darkStyle, taste);

    const bool genreGiven = genre.trim().isNotEmpty();
    // Only a request without a genre can get a random family, which then replaces one from the
    // climate or the keywords.
    if (!genreGiven && !darkStyle && draws.uniform() < kRandomFamilyChance)
        plan.family = kFamilyTable[static_cast<size_t>(draws.integer(static_cast<int>(kFamilyTable.size())))];

    if (darkStyle)
        applyDarkStyle(plan, draws);
    else
        chooseScale(plan, draws);

    if (genreGiven)
    {
        const auto genreId = normaliseGenreId(genre);
        // A recognised genre has the last word on the family, even over the "hiphop" of the dark
        // style, whose other settings remain. An unrecognised genre leaves the family chosen
        // above.
        if (genreId.isNotEmpty())
            plan.family = genreId;
    }

    // Comes before the taste blend, which appends its own text to this one, so the energy and
    // darkness shown are those before blending.
    plan.summary = planSummary(plan);
    applyUserTaste(plan, taste);
    return plan;
}

// The share of the taste grows with the samples: 1 gives 0.068, lifted to 0.08; 10 give 0.14; from
// 15 on it stays at 0.18.
float userTasteRate(int samples)
{
    return juce::jlimit(kTasteRateLow, kTasteRateHigh, kTasteRateBase + kTasteRatePerSample * static_cast<float>(samples));
}

// Moves the five axes towards the taste and leaves rhythm, contour, hook and scale alone. Without
// samples the plan is unchanged.
void applyUserTaste(AiPlan& plan, const UserTaste& taste)
{
    if (taste.samples < 1)
        return;

    const float rate = userTasteRate(taste.samples);
    // A weighted mean, so the result lies between the two values: at 10 samples, a plan energy of
    // 0.60 and a taste of 0.90 give 0.86 x 0.60 + 0.14 x 0.90 = 0.642.
    const auto blend = [rate](float planValue, float tasteValue) { return (1.0f - rate) * planValue + rate * tasteValue; };
    plan.energy = blend(plan.energy, taste.energy);
    plan.darkness = blend(plan.darkness, taste.darkness);
    plan.density = blend(plan.density, taste.density);
    plan.swing = blend(plan.swing, taste.swing);
    plan.leap = blend(plan.leap, taste.leap);

    // The taste only fills an empty family and never replaces a chosen one.
    if (plan.family.isEmpty() && taste.family.isNotEmpty())
        plan.family = taste.family;
    plan.tasteApplied = true;

    if (taste.summary.isNotEmpty())
        plan.summary = plan.summary.isEmpty() ? taste.summary : plan.summary + " | " + taste.summary;
}
