/*
 * Keeps each genre's picks to at most one entry per seed, so planning the same song again
 * refreshes its entry and does not push other songs out of the short list.
 */
#include "genres/melodic-family-history.h"

#include <algorithm>

void recordFamilyPick(MelodicFamilyHistory& history, const juce::String& genre, const juce::String& family, int seed)
{
    auto& list = history.byGenre[genre];
    list.erase(std::remove_if(list.begin(), list.end(), [seed](const FamilyHistoryEntry& entry) { return entry.seed == seed; }),
               list.end());
    list.insert(list.begin(), FamilyHistoryEntry { family, seed });
    if (list.size() > static_cast<size_t>(kFamilyHistoryLength))
        list.resize(static_cast<size_t>(kFamilyHistoryLength));
}

// Looks the genre up with find, because operator[] would need a mutable history and would add an
// empty list.
std::vector<FamilyHistoryEntry> familyPickHistory(const MelodicFamilyHistory& history, const juce::String& genre)
{
    const auto found = history.byGenre.find(genre);
    return found == history.byGenre.end() ? std::vector<FamilyHistoryEntry> {} : found->second;
}

void resetFamilyPickHistory(MelodicFamilyHistory& history)
{
    history.byGenre.clear();
}
