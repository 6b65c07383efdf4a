#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The per-genre memory of recent melodic family picks. The layer planner and the sound
// selection both record into it and the family choice reads it, so consecutive songs of one
// genre drift across families. It lives for the whole run and is never saved: each start of
// the application begins with empty lists. Only the composing thread touches it, one song at
// a time, so it takes no lock. Each studio keeps its own.

struct FamilyHistoryEntry
{
    juce::String family;
    int seed = 0;
};

/** The most entries one genre's list keeps. */
inline constexpr int kFamilyHistoryLength = 6;

/** Every genre's recent picks, newest first, keyed by the genre's exact text. */
struct MelodicFamilyHistory
{
    std::map<juce::String, std::vector<FamilyHistoryEntry>> byGenre;
};

/** Remembers a pick for the genre (exact text): any entry of the same seed is dropped, the
    pick goes to the front, and the list is cut to kFamilyHistoryLength entries. */
void recordFamilyPick(MelodicFamilyHistory& history, const juce::String& genre, const juce::String& family, int seed);

/** A copy of the genre's list, newest first; empty for a genre never recorded. */
std::vector<FamilyHistoryEntry> familyPickHistory(const MelodicFamilyHistory& history, const juce::String& genre);

/** Forgets every genre's picks, as at the start of a run. */
void resetFamilyPickHistory(MelodicFamilyHistory& history);
