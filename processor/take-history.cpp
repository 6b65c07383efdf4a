#include "processor/take-history.h"

namespace
{
std::optional<TakeSnapshot> moveBy(TakeHistory& history, int step)
{
    const int target = history.currentTake + step;
    if (history.currentTake < 0 || target < 0 || target >= static_cast<int>(history.takes.size()))
        return std::nullopt;
    history.currentTake = target;
    return history.takes[static_cast<size_t>(target)];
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
    const bool sameTree = a.arrangement == b.arrangement || a.arrangement.isEquivalentTo(b.arrangement);
    return sameTree && a.genre == b.genre;
}

void pushTake(TakeHistory& history, TakeSnapshot take)
{
    auto& takes = history.takes;
    if (history.currentTake >= 0 && history.currentTake < static_cast<int>(takes.size()) - 1)
        takes.erase(takes.begin() + history.currentTake + 1, takes.end());

    if (!takes.empty() && isSameTake(takes.back(), take))
    {
        takes.back().label = take.label;
        takes.back().lyrics = take.lyrics;
    }
    else
    {
        takes.push_back(std::move(take));
        while (static_cast<int>(takes.size()) > TakeHistory::kMostTakes)
            takes.erase(takes.begin());
    }
    history.currentTake = static_cast<int>(takes.size()) - 1;
}

juce::String takeHistoryLabel(const TakeHistory& history)
{
    const int count = static_cast<int>(history.takes.size());
    if (history.currentTake < 0 || history.currentTake >= count)
        return {};
    return history.takes[static_cast<size_t>(history.currentTake)].label + "  (" + juce::String(history.currentTake + 1)
           + "/" + juce::String(count) + ")";
}

std::optional<TakeSnapshot> stepBack(TakeHistory& history)
{
    return moveBy(history, -1);
}

std::optional<TakeSnapshot> stepForward(TakeHistory& history)
{
    return moveBy(history, 1);
}

TakeRestore takeRestore(const TakeSnapshot& take, const PluginCatalogue& installed)
{
    return { readArrangement(take.arrangement, installed), take.genre, take.emotion, take.reference, take.lyrics,
             take.bpm, kHistoryStatusPrefix + take.label };
}
