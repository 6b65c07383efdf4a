/*
 * Turns a genre and mood into small nudges of the composer's axes and blends them into base
 * values. The provider looks the genre up in a fixed table and returns a signal of deltas.
 * buildTrendBias first settles the two weights, then asks the provider, then adds each delta
 * scaled by the trend weight and holds the result within its range. Nothing is stored between
 * calls; the caller's settings own the provider.
 */
#include "style/trend-bias.h"

#include <array>

namespace
{
struct TrendRow
{
    const char* genre;
    float energyDelta;
    float darknessDelta;
    float darkMoodDarknessDelta;
    float densityDelta;
    float complexityDelta;
    bool prefersMinor;
    const char* preferredModes; // "|"-separated
};

constexpr std::array<TrendRow, 6> kTrendRows { {
    { "trap", 0.06f, 0.04f, 0.1f, 0.08f, 0.05f, true, "Natural Minor|Phrygian" },
    { "hiphop", 0.06f, 0.04f, 0.1f, 0.02f, 0.05f, true, "Natural Minor|Phrygian" },
    { "rnb", -0.04f, 0.0f, 0.0f, -0.05f, 0.06f, true, "Dorian" },
    { "house", 0.1f, 0.0f, 0.0f, 0.06f, 0.0f, false, "Major|Minor" },
    { "country", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, "Major" },
    { "boombap", -0.05f, 0.03f, 0.03f, 0.0f, -0.02f, true, "" },
} };

constexpr float kMinimumGenreWeight = 0.55f;
constexpr float kAxisLow = 0.05f;
constexpr float kAxisHigh = 0.95f;
constexpr float kTempoLow = 60.0f;
constexpr float kTempoHigh = 200.0f;
constexpr float kWeightSumFloor = 0.001f;
} // namespace

TrendSignal ManualDatasetTrendProvider::biasesFor(const juce::String& genre, const juce::String& mood) const
{
    TrendSignal signal;
    signal.provider = name();
    signal.version = version();
    signal.applied = true;
    signal.genre = genre;

    // The lower-cased genre must equal a row's key exactly, so "Trap" matches but "trap, dark"
    // does not. Without a match the signal still counts as applied, with zero deltas, prefersMinor
    // true and no modes.
    const auto g = genre.toLowerCase();
    const bool darkMood = mood.toLowerCase().contains("dark");
    for (const auto& row : kTrendRows)
    {
        if (g != row.genre)
            continue;
        signal.energyDelta = row.energyDelta;
        // A dark mood swaps the darkness delta instead of adding to it: for trap, 0.1 replaces
        // 0.04.
        signal.darknessDelta = darkMood ? row.darkMoodDarknessDelta : row.darknessDelta;
        signal.densityDelta = row.densityDelta;
        signal.complexityDelta = row.complexityDelta;
        signal.prefersMinor = row.prefersMinor;
        signal.preferredModes = juce::StringArray::fromTokens(row.preferredModes, "|", "");
        // An empty mode text, as in the boombap row, must end as an empty list.
        signal.preferredModes.removeEmptyStrings();
        break;
    }
    signal.note = "manual_dataset biases for " + genre;
    return signal;
}

void buildTrendBias(TrendBias& out, const TrendSettings& settings, const juce::String& genre,
                    const juce::String& mood, float density, float energy, float darkness,
                    float complexity, float bpm, float leap)
{
    // The reset drops the previous signal, so without a provider the deltas stay zero and the base
    // values are just clamped.
    out = TrendBias {};
    out.genreWeight = juce::jlimit(kMinimumGenreWeight, 1.0f, settings.genreWeight);
    // Depends on the genre weight clamped above: weights 0.6 and 0.9 become 0.6 and 0.4.
    out.trendWeight = juce::jlimit(0.0f, 1.0f - out.genreWeight, settings.trendWeight);
    const float sum = out.genreWeight + out.trendWeight;
    if (sum > kWeightSumFloor)
    {
        // Scales the pair to add up to 1: 0.6 and 0.2 become 0.75 and 0.25.
        out.genreWeight /= sum;
        out.trendWeight /= sum;
    }

    if (settings.provider != nullptr)
        out.signal = settings.provider->biasesFor(genre, mood);

    const float t = out.signal.applied ? out.trendWeight : 0.0f;
    // With trap and a trend weight of 0.15, a density of 0.55 becomes 0.55 + 0.08 * 0.15 = 0.562.
    const auto axis = [t](float base, float delta) { return juce::jlimit(kAxisLow, kAxisHigh, base + delta * t); };
    out.density = axis(density, out.signal.densityDelta);
    out.energy = axis(energy, out.signal.energyDelta);
    out.darkness = axis(darkness, out.signal.darknessDelta);
    out.complexity = axis(complexity, out.signal.complexityDelta);
    out.bpm = juce::jlimit(kTempoLow, kTempoHigh, bpm + out.signal.bpmDelta * t);
    out.leap = axis(leap, out.signal.leapDelta);
}
