/*
 * Keeps a linear undo history: a vector of takes from oldest to newest and the index of the
 * current one, both held by the caller and changed in place. Pushing a take cuts off the redo side
 * and makes the new end current, while stepping only moves the index. A step hands out a copy of
 * the snapshot, which takeRestore then turns into what is to be installed.
 */
#include "processor/take-history.h"

namespace
{
std::optional<TakeSnapshot> moveBy(const std::vector<TakeSnapshot>& takes, int& currentTake, int step)
{
    const int target = currentTake + step;
    // The index is checked as well as the target: from -1 a step forward would otherwise land on
    // take 0. The index moves only after all checks pass.
    if (currentTake < 0 || target < 0 || target >= static_cast<int>(takes.size()))
        return std::nullopt;
    currentTake = target;
    return takes[static_cast<size_t>(target)];
}
} // namespace

juce::String takeLabel(const juce::String& label, int variation)
{
    return label.isNotEmpty() ? label : "Take " + juce::String(variation);
}

TakeSnapshot makeTakeSnapshot(const Arrangement& song, const EffectRackContents& rack, const juce::String& genre,
                              const juce::String& emotion, const juce::String& reference, const juce::String& lyrics,
                              const juce::String& label)
{
    return { writeArrangement(song, rack), genre, emotion, reference, lyrics, label, song.bpm };
}

bool isSameTake(const TakeSnapshot& a, const TakeSnapshot& b)
{
    // Comparing two ValueTrees with == only asks whether they share one underlying object, so it
    // is a cheap first test before the recursive comparison.
    const bool sameTree = a.arrangement == b.arrangement || a.arrangement.isEquivalentTo(b.arrangement);
    return sameTree && a.genre == b.genre;
}

void pushTake(std::vector<TakeSnapshot>& takes, int& currentTake, TakeSnapshot take)
{
    // With five takes and index 2, takes 3 and 4 are erased; with index -1 nothing is.
    if (currentTake >= 0 && currentTake < static_cast<int>(takes.size()) - 1)
        takes.erase(takes.begin() + currentTake + 1, takes.end());

    if (!takes.empty() && isSameTake(takes.back(), take))
    {
        takes.back().label = take.label;
        takes.back().lyrics = take.lyrics;
    }
    else
    {
        takes.push_back(std::move(take));
        while (static_cast<int>(takes.size()) > kMostTakes)
            takes.erase(takes.begin());
    }
    // Set last, because dropping the oldest take shifts every index down by one.
    currentTake = static_cast<int>(takes.size()) - 1;
}

juce::String takeHistoryLabel(const std::vector<TakeSnapshot>& takes, int currentTake)
{
    const int count = static_cast<int>(takes.size());
    if (currentTake < 0 || currentTake >= count)
        return {};
    return takes[static_cast<size_t>(currentTake)].label + "  (" + juce::String(currentTake + 1) + "/"
           + juce::String(count) + ")";
}

std::optional<TakeSnapshot> stepBack(const std::vector<TakeSnapshot>& takes, int& currentTake)
{
    return moveBy(takes, currentTake, -1);
}

std::optional<TakeSnapshot> stepForward(const std::vector<TakeSnapshot>& takes, int& currentTake)
{
    return moveBy(takes, currentTake, 1);
}

TakeRestore takeRestore(const TakeSnapshot& take, const PluginCatalogue& installed)
{
    return { readArrangement(take.arrangement, installed), take.genre, take.emotion, take.reference, take.lyrics,
             take.bpm, kHistoryStatusPrefix + take.label };
}
