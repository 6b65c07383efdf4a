#include "online/page-matching.h"

#include <array>

namespace
{
constexpr std::array<const char*, 3> kChallengeMarkers { "Just a moment", "cf-mitigated", "challenge-platform" };
constexpr std::array<int, 3> kChallengeStatuses { 403, 429, 503 };

struct Entity
{
    const char* text;
    const char* replacement;
};
constexpr std::array<Entity, 4> kDecodedEntities { { { "&amp;", "&" }, { "&ndash;", "-" }, { "&mdash;", "-" }, { "&nbsp;", " " } } };

constexpr int kEqualScore = 1000;
constexpr int kContainsQueryScore = 700;
constexpr int kContainedScore = 500;
constexpr int kShortestContainedCandidate = 4;
constexpr int kAllWordsScore = 400;
constexpr int kSomeWordsScore = 200;
constexpr int kWordScore = 10;
constexpr int kShortestCountedWord = 3;
constexpr int kFewestSharedWords = 2;
} // namespace

bool isChallengePage(int status, const juce::String& body)
{
    for (const int challengeStatus : kChallengeStatuses)
        if (status == challengeStatus)
            return true;
    for (const char* marker : kChallengeMarkers)
        if (body.containsIgnoreCase(marker))
            return true;
    return false;
}

juce::String htmlTextAt(const juce::String& html, int position)
{
    int tagEnd = html.indexOfChar(juce::jmax(0, position), '>');
    if (tagEnd < 0)
        return {};
    while (tagEnd + 1 < html.length() && html[tagEnd + 1] == '<')
    {
        const int nextEnd = html.indexOfChar(tagEnd + 1, '>');
        if (nextEnd < 0)
            break;
        tagEnd = nextEnd;
    }
    const int textEnd = html.indexOfChar(tagEnd + 1, '<');
    auto text = html.substring(tagEnd + 1, textEnd < 0 ? html.length() : textEnd);
    for (const auto& entity : kDecodedEntities)
        text = text.replace(entity.text, entity.replacement);
    return text.trim();
}

int titleMatchScore(const juce::String& query, const juce::String& candidate)
{
    if (query.isEmpty() || candidate.isEmpty())
        return 0;
    if (query == candidate)
        return kEqualScore + candidate.length();
    if (candidate.contains(query))
        return kContainsQueryScore + query.length();
    if (query.contains(candidate) && candidate.length() >= kShortestContainedCandidate)
        return kContainedScore + candidate.length();

    const auto queryWords = juce::StringArray::fromTokens(query, " ", "");
    const auto candidateWords = juce::StringArray::fromTokens(candidate, " ", "");
    int counted = 0;
    int shared = 0;
    for (const auto& word : queryWords)
    {
        if (word.length() < kShortestCountedWord)
            continue;
        ++counted;
        if (candidateWords.contains(word))
            ++shared;
    }
    if (counted == 0)
        return 0;
    if (shared == counted)
        return kAllWordsScore + kWordScore * shared;
    if (shared >= kFewestSharedWords)
        return kSomeWordsScore + kWordScore * shared;
    return 0;
}
