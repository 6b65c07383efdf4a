/*
 * Condenses a parsed style into a short profile and, as a side effect, stores the genre's trend
 * weights in the caller's settings. Those weights are written first because the bias calculation
 * that follows receives the same settings object. The profile starts with the style's own density,
 * which feeds that calculation and is then replaced by its result.
 */
#include "composer/strategy-profile.h"

#include "genres/genre-vocabulary.h"
#include "sounds/preset-choice.h"
#include "style/trend-bias.h"

namespace
{
// Each pair below adds up to 1, so raising one share means lowering the other.
struct TrendWeights
{
    float genreWeight;
    float trendWeight;
};

// Country and the hip-hop phase A variant keep closer to their own genre than to the trend.
constexpr TrendWeights kCountryWeights { 0.97f, 0.03f };
constexpr TrendWeights kHipHopPhaseAWeights { 0.94f, 0.06f };
constexpr TrendWeights kDefaultWeights { 0.85f, 0.15f };

constexpr float kComplexityShare = 0.5f;
constexpr float kDensityComplexityShare = 0.35f;

TrendWeights trendWeightsFor(const juce::String& genre, const ParsedStyle& style, const ListeningSwitches& switches)
{
    if (genre == "country")
        return kCountryWeights;
    if (isHipHopPhaseA(genre, switches))
        return kHipHopPhaseAWeights;
    // A dark-pocket style of another genre also gets these weights while the switch is on. Country
    // has already returned above, whatever its pocket.
    if (switches.hipHopPhaseA && style.darkPocket)
        return kHipHopPhaseAWeights;
    return kDefaultWeights;
}
} // namespace

StrategyProfile buildStrategyProfile(const ParsedStyle& style, const juce::String& genreText,
                                     const ListeningSwitches& switches, TrendSettings& trends)
{
    StrategyProfile profile;
    // A profile id in the style is taken as it stands. Otherwise the genre text, or the style's
    // family when that is empty, is mapped to an id.
    profile.genre = style.profileId.isNotEmpty()
                        ? style.profileId
                        : genreProfileId(genreText.isNotEmpty() ? genreText : style.family);
    profile.bpm = style.bpm;
    profile.rootNote = style.rootNote;
    profile.scaleName = style.scaleName;
    profile.isMinor = style.isMinor;
    profile.progressionName = style.progressionName;
    profile.density = style.density;
    // Seed 0 is raised to 1.
    profile.seed = style.seed <= 1 ? 1u : style.seed;

    const auto weights = trendWeightsFor(profile.genre, style, switches);
    trends.genreWeight = weights.genreWeight;
    trends.trendWeight = weights.trendWeight;

    // Complexity 0.6 with density 0.5 gives 0.3 + 0.175 = 0.475. The density here is still the
    // unbiased one.
    const float complexity = juce::jlimit(0.0f, 1.0f, kComplexityShare * style.complexity + kDensityComplexityShare * profile.density);
    TrendBias bias;
    buildTrendBias(bias, trends, profile.genre, {}, profile.density, style.energy, style.darkness, complexity,
                   profile.bpm, style.leap);
    profile.density = bias.density;
    return profile;
}
