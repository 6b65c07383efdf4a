#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct CompositionRecords;
struct ListeningSwitches;
struct MelodicFamilyHistory;

// Seeded choice of a melodic layer's instrument family, with a novelty penalty for families
// picked lately in the same genre, so consecutive songs of a genre do not all sound alike.
// The memory of recent picks lives in genres/melodic-family-history.h.

struct FamilyWeight
{
    juce::String family;
    float weight = 0.0f;
};

struct FamilyCandidates
{
    /** Selects the genre table row (lower-cased) and the history list (exact text). */
    juce::String genre;
    /** In draw order; empty means the genre's table row. */
    std::vector<FamilyWeight> candidates;
};

/** What one pick saw and chose. The caller creates it empty; the pick appends to the lists. */
struct FamilyPick
{
    juce::String family;
    float baseWeight = 0.0f;
    float effectiveWeight = 0.0f;
    float novelty = 0.0f;
    /** Left as the caller set it; free for the caller's own note on the pick. */
    juce::String callerNote;
    juce::String normalisedFamily;
    juce::StringArray candidateNames;
    std::vector<float> effectiveWeights;
};

/** The genre's candidate families with their base weights, in draw order. */
std::vector<FamilyWeight> familiesForGenre(const juce::String& genre, const ListeningSwitches& switches);

/** The chosen candidate's own family word, or "lead" when nothing can be drawn. The same
    seed, candidates, switches and history always give the same family. */
juce::String pickInstrumentFamily(const FamilyCandidates& in, int seed, FamilyPick& detail, const CompositionRecords& records);

/** Remembers the pick for in.genre in the history so later picks of that genre see it. */
void recordFamilyPick(const FamilyCandidates& in, const juce::String& family, int seed, MelodicFamilyHistory& history);
