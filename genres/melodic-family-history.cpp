#include "genres/melodic-family-history.h"

#include <algorithm>
#include <map>

namespace
{
using HistoryMap = std::map<juce::String, std::vector<FamilyHistoryEntry>>;

HistoryMap& historyStore()
{
    static HistoryMap store;
    return store;
}
} // namespace

void initFamilyPickHistory()
{
    historyStore();
}

void recordFamilyPick(const juce::String& genre, const juce::String& family, int seed)
{
    auto& list = historyStore()[genre];
    list.erase(std::remove_if(list.begin(), list.end(), [seed](const FamilyHistoryEntry& entry) { return entry.seed == seed; }),
               list.end());
    list.insert(list.begin(), FamilyHistoryEntry { family, seed });
    if (list.size() > static_cast<size_t>(kFamilyHistoryLength))
        list.resize(static_cast<size_t>(kFamilyHistoryLength));
}

std::vector<FamilyHistoryEntry> familyPickHistory(const juce::String& genre)
{
    const auto& store = historyStore();
    const auto found = store.find(genre);
    return found == store.end() ? std::vector<FamilyHistoryEntry> {} : found->second;
}

void resetFamilyPickHistory()
{
    historyStore().clear();
}
