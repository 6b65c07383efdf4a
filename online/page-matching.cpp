/*
 * Judges and reads fetched pages: it spots bot-challenge replies, extracts the text behind a tag
 * and scores a found title against a query. The functions keep no state and report a miss as empty
 * text or 0. Text extraction works on UTF-8 bytes, and the String version converts its position
 * and hands over.
 */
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
    // The status is tested before the body, so a 429 counts as a challenge even with an empty or
    // ordinary body.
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
    // Offsets differ once text is not ASCII: in "é<b>" the tag is at character 1 but byte 2.
    const auto start = juce::jlimit(0, html.length(), position);
    return htmlTextAtByte(html.toStdString(), html.substring(0, start).getNumBytesAsUTF8());
}

juce::String htmlTextAtByte(const std::string& html, size_t offset)
{
    auto tagEnd = html.find('>', offset);
    if (tagEnd == std::string::npos)
        return {};
    // For "<td><a>Song</a>" this moves from the end of td to the end of a, giving "Song". A space
    // between the tags stops the skipping, and the result is then empty.
    while (tagEnd + 1 < html.size() && html[tagEnd + 1] == '<')
    {
        const auto nextEnd = html.find('>', tagEnd + 1);
        if (nextEnd == std::string::npos)
            break;
        tagEnd = nextEnd;
    }
    const auto textEnd = html.find('<', tagEnd + 1);
    const auto bytes = html.substr(tagEnd + 1, textEnd == std::string::npos ? std::string::npos : textEnd - tagEnd - 1);
    auto text = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    for (const auto& entity : kDecodedEntities)
        text = text.replace(entity.text, entity.replacement);
    return text.trim();
}

int titleMatchScore(const juce::String& query, const juce::String& candidate)
{
    if (query.isEmpty() || candidate.isEmpty())
        return 0;
    // Equality comes first because equal texts also contain each other and would score only 700.
    if (query == candidate)
        return kEqualScore + candidate.length();
    if (candidate.contains(query))
        return kContainsQueryScore + query.length();
    // A candidate of 1 to 3 characters would fit inside many queries, so it has to earn its score
    // by words instead.
    if (query.contains(candidate) && candidate.length() >= kShortestContainedCandidate)
        return kContainedScore + candidate.length();

    const auto queryWords = juce::StringArray::fromTokens(query, " ", "");
    const auto candidateWords = juce::StringArray::fromTokens(candidate, " ", "");
    // Query "the night we met" counts the, night and met; "we" is too short. Candidate "night we
    // met live" shares two of the three, giving 200 + 10 * 2 = 220.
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
    // With no counted words, shared == counted would hold as 0 == 0 and score 400.
    if (counted == 0)
        return 0;
    if (shared == counted)
        return kAllWordsScore + kWordScore * shared;
    if (shared >= kFewestSharedWords)
        return kSomeWordsScore + kWordScore * shared;
    return 0;
}
