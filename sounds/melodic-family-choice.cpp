/*
 * Draws one instrument family by weighted chance from the caller's candidates or, when there are
 * none, from a per-genre table. Each weight is first lowered if the genre's history lists the
 * family, then a single seeded number is walked down the list until it is used up. The pick reads
 * the records without changing them, so a caller that wants later songs to avoid this family must
 * also call recordFamilyPick. Row order, weights and penalties all feed the walk, so a change to
 * one of them alters what existing seeds produce.
 */
#include "sounds/melodic-family-choice.h"

#include "genres/composition-records.h"
#include "genres/instrument-family-words.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <array>
#include <span>

namespace
{
struct WeightRow
{
    const char* family;
    float weight;
};

struct GenreFamilies
{
    const char* genre;
    std::span<const WeightRow> families;
};

constexpr std::array<WeightRow, 8> kTrap { { { "bell", 1.45f }, { "pluck", 1.35f }, { "pad", 1.15f }, { "texture", 0.85f },
                                             { "mallet", 0.55f }, { "keys", 0.45f }, { "lead", 0.4f }, { "strings", 0.35f } } };
constexpr std::array<WeightRow, 12> kUkDrill { { { "keys", 1.5f }, { "bell", 1.35f }, { "texture", 1.2f }, { "pluck", 1.1f },
                                                 { "pad", 0.95f }, { "ambient", 0.9f }, { "mallet", 0.85f }, { "strings", 0.55f },
                                                 { "guitar", 0.35f }, { "lead", 0.3f }, { "piano", 0.25f }, { "ep", 0.2f } } };
constexpr std::array<WeightRow, 7> kDrill { { { "keys", 1.4f }, { "bell", 1.4f }, { "pluck", 1.2f }, { "texture", 1.1f },
                                              { "pad", 0.9f }, { "mallet", 0.7f }, { "lead", 0.5f } } };
constexpr std::array<WeightRow, 8> kHipHopPhaseA { { { "ep", 1.7f }, { "keys", 1.6f }, { "piano", 1.4f }, { "sample", 0.55f },
                                                     { "pluck", 0.45f }, { "pad", 0.4f }, { "lead", 0.35f }, { "guitar", 0.25f } } };
constexpr std::array<WeightRow, 6> kHipHop { { { "keys", 1.4f }, { "ep", 1.2f }, { "pluck", 1.3f }, { "pad", 1.0f },
                                               { "piano", 1.1f }, { "lead", 0.9f } } };
constexpr std::array<WeightRow, 4> kBoomBap { { { "ep", 1.8f }, { "piano", 1.5f }, { "pad", 1.0f }, { "strings", 0.9f } } };
constexpr std::array<WeightRow, 8> kRnb { { { "ep", 1.85f }, { "piano", 1.25f }, { "pad", 1.1f }, { "guitar", 1.05f },
                                            { "keys", 0.65f }, { "strings", 0.7f }, { "organ", 0.55f }, { "mallet", 0.4f } } };
constexpr std::array<WeightRow, 3> kCountry { { { "guitar", 2.4f }, { "piano", 0.6f }, { "strings", 0.4f } } };
constexpr std::array<WeightRow, 4> kHouse { { { "lead", 1.4f }, { "pad", 1.3f }, { "pluck", 1.1f }, { "piano", 0.8f } } };
constexpr std::array<WeightRow, 4> kOtherGenre { { { "lead", 1.0f }, { "pad", 1.0f }, { "piano", 0.8f }, { "pluck", 0.7f } } };

// Keys are compared whole and in lower case. The hiphop row is reached only while the hipHopPhaseA
// switch is off, because tableRowFor tests that switch before it searches here.
constexpr std::array<GenreFamilies, 8> kGenreFamilies { {
    { "trap", kTrap },
    { "ukdrill", kUkDrill },
    { "drill", kDrill },
    { "boombap", kBoomBap },
    { "rnb", kRnb },
    { "country", kCountry },
    { "house", kHouse },
    { "hiphop", kHipHop },
} };

constexpr const char* kNothingDrawn = "lead";

// A family in the newest history entry keeps 45 % of its weight; older entries cost less.
constexpr float kNewestPenalty = 0.55f;
// Position 0 costs 0.55, position 1 costs 0.47 and position 6 still costs 0.07. From position 7
// the result is negative, so noveltyPenalty's starting value of zero wins and the entry has no
// effect.
constexpr float kPenaltyStepPerPosition = 0.08f;
// Keeps each candidate drawable, even one whose base weight is zero or negative.
constexpr float kWeightFloor = 0.05f;
constexpr float kNoveltyBaseFloor = 0.01f;


std::span<const WeightRow> tableRowFor(const juce::String& genre, const ListeningSwitches& switches)
{
    const juce::String key = genre.toLowerCase();
    if (key == "hiphop" && switches.hipHopPhaseA)
        return kHipHopPhaseA;
    for (const auto& row : kGenreFamilies)
        if (key == row.genre)
            return row.families;
    return kOtherGenre;
}

// Takes the largest penalty among matching entries instead of adding them up, so a family picked
// several times costs no more than its newest pick.
float noveltyPenalty(const juce::String& family, const std::vector<FamilyHistoryEntry>& history, int seed)
{
    float penalty = 0.0f;
    for (size_t position = 0; position < history.size(); ++position)
    {
        const auto& entry = history[position];
        // Regenerating a song with its own seed must draw as if it had never been recorded.
        if (entry.seed == seed || !entry.family.equalsIgnoreCase(family))
            continue;
        penalty = std::max(penalty, kNewestPenalty - kPenaltyStepPerPosition * static_cast<float>(position));
    }
    return penalty;
}

float drawUnit(int seed)
{
    uint64_t state = rng::stateFromScaledSeed(static_cast<uint32_t>(seed));
    return rng::unitFloat(state);
}
} // namespace

std::vector<FamilyWeight> familiesForGenre(const juce::String& genre, const ListeningSwitches& switches)
{
    std::vector<FamilyWeight> families;
    for (const auto& row : tableRowFor(genre, switches))
        families.push_back({ row.family, row.weight });
    return families;
}

// With boombap and no history the weights 1.8, 1.5, 1.0 and 0.9 sum to 5.2. A draw of 0.5 gives a
// target of 2.6; ep leaves 0.8, piano takes it below zero, so piano is chosen.
juce::String pickInstrumentFamily(const FamilyCandidates& in, int seed, FamilyPick& detail, const CompositionRecords& records)
{
    const std::vector<FamilyWeight> candidates =
        in.candidates.empty() ? familiesForGenre(in.genre, records.listening) : in.candidates;
    const std::vector<FamilyHistoryEntry> history = familyPickHistory(records.familyHistory, in.genre);

    std::vector<float> effective;
    effective.reserve(candidates.size());
    float sum = 0.0f;
    for (const auto& candidate : candidates)
    {
        const float penalty = noveltyPenalty(candidate.family, history, seed);
        const float weight = std::max((1.0f - penalty) * candidate.weight, kWeightFloor);
        detail.candidateNames.add(candidate.family);
        detail.effectiveWeights.push_back(weight);
        effective.push_back(weight);
        sum += weight;
    }
    // The negated comparison also catches a sum that is not a number. On this return the lists in
    // detail may already be filled, while its family and weight fields stay as the caller set
    // them.
    if (candidates.empty() || !(sum > 0.0f))
        return kNothingDrawn;

    float target = sum * drawUnit(seed);
    // If rounding leaves a little of the target after the last candidate, the first one is used.
    size_t chosen = 0;
    bool reached = false;
    for (size_t i = 0; i < candidates.size() && !reached; ++i)
    {
        target -= effective[i];
        if (target <= 0.0f)
        {
            chosen = i;
            reached = true;
        }
    }

    const auto& pick = candidates[chosen];
    detail.family = pick.family;
    detail.baseWeight = pick.weight;
    detail.effectiveWeight = effective[chosen];
    // The share of the base weight lost to the penalty: 0 for a family not in the history, 0.55
    // for one in the newest entry. The clamp covers tiny base weights that kWeightFloor raised,
    // where the share would be negative.
    detail.novelty = std::clamp(1.0f - effective[chosen] / std::max(pick.weight, kNoveltyBaseFloor), 0.0f, 1.0f);
    detail.normalisedFamily = normaliseInstrumentFamily(pick.family);
    return pick.family;
}

void recordFamilyPick(const FamilyCandidates& in, const juce::String& family, int seed, MelodicFamilyHistory& history)
{
    recordFamilyPick(history, in.genre, family, seed);
}
