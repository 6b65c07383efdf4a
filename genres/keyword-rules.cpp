/*
 * Decides whether a single keyword or a whole rule fires on a text, while firstHit in the header
 * walks a table with these tests and stops at the first row that fires.
 */
#include "genres/keyword-rules.h"

namespace keywords
{
bool containsWholeWord(const juce::String& text, const juce::String& word)
{
    if (word.isEmpty())
        return false;

    // The search moves on by one character after a failed occurrence: in "garage rage" the match
    // at 2 has a letter before it, and the one at 7 counts.
    for (int start = text.indexOf(word); start >= 0; start = text.indexOf(start + 1, word))
    {
        const int end = start + word.length();
        const bool openBefore = start == 0 || !juce::CharacterFunctions::isLetterOrDigit(text[start - 1]);
        const bool openAfter = end >= text.length() || !juce::CharacterFunctions::isLetterOrDigit(text[end]);
        if (openBefore && openAfter)
            return true;
    }
    return false;
}

bool hits(const juce::String& text, const Keyword& keyword)
{
    // Rules have four slots, and a null text marks an unused one.
    if (keyword.text == nullptr)
        return false;
    // The exclusion applies whichever match kind is used.
    if (keyword.unlessContains != nullptr && text.contains(keyword.unlessContains))
        return false;

    switch (keyword.how)
    {
        case Match::contains:
            return text.contains(keyword.text);
        case Match::equals:
            return text == keyword.text;
        case Match::startsWith:
            return text.startsWith(keyword.text);
        case Match::wholeWord:
            return containsWholeWord(text, keyword.text);
    }
    return false;
}

bool ruleHits(const juce::String& text, const Rule& rule)
{
    for (const auto& keyword : rule.keywords)
        if (hits(text, keyword))
            return true;
    return false;
}
} // namespace keywords
