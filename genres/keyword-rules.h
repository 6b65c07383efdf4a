#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Keyword tables for free genre, mood and style text. A table is tried row by row and the
// first row with a hit wins; within a row any keyword hits. Texts are compared as given, so
// callers lower-case and canonicalise first.
namespace keywords
{
enum class Match
{
    contains,
    equals,
    startsWith,
    // Contained with no letter or digit right before or after it, so that "rage" does
    // not fire inside "garage".
    wholeWord
};

struct Keyword
{
    const char* text = nullptr;
    Match how = Match::contains;
    // The keyword does not count when the text also contains this.
    const char* unlessContains = nullptr;
};

inline constexpr int kMaxKeywordsPerRule = 4;

struct Rule
{
    std::array<Keyword, kMaxKeywordsPerRule> keywords {};
    const char* result = nullptr;
};

/** True when the keyword hits the text. */
bool hits(const juce::String& text, const Keyword& keyword);

/** True when any keyword of the rule hits the text. */
bool ruleHits(const juce::String& text, const Rule& rule);

/** The result of the first rule that hits, or an empty String. */
template <size_t N>
juce::String firstHit(const juce::String& text, const std::array<Rule, N>& rules)
{
    for (const auto& rule : rules)
        if (ruleHits(text, rule))
            return rule.result;
    return {};
}

/** True when the text contains the word with no letter or digit on either side. */
bool containsWholeWord(const juce::String& text, const juce::String& word);
} // namespace keywords
