#include "style/style-vocabulary.h"

#include "genres/genre-vocabulary.h"

#include <array>

namespace
{
struct TextFold
{
    const char* from;
    const char* to;
};

// Folds applied before "&", "+" and "/" lose their meaning as spaces.
constexpr std::array<TextFold, 6> kSymbolFolds { {
    { "rhythm & blues", "rnb" },
    { "rhythm and blues", "rnb" },
    { "r&b", "rnb" },
    { "drum & bass", "dnb" },
    { "drum&bass", "dnb" },
    { "drum-and-bass", "dnb" },
} };

// Folds applied to the spaced, collapsed text. "drum & bass" can no longer occur here; it is
// kept so the list reads as the full set of spellings.
constexpr std::array<TextFold, 9> kWordFolds { {
    { "r and b", "rnb" },
    { "r b", "rnb" },
    { "hip hop", "hiphop" },
    { "hip-hop", "hiphop" },
    { "boom bap", "boombap" },
    { "boom-bap", "boombap" },
    { "lo-fi", "lofi" },
    { "drum and bass", "dnb" },
    { "drum & bass", "dnb" },
} };

struct FamilyRule
{
    const char* words; // "|"-separated substrings
    const char* family;
};

// First matching row wins, so the specific spellings come before the broad ones ("uk drill"
// before "drill", "afro" before "swing", "deep" before "trap").
constexpr std::array<FamilyRule, 24> kFamilyRules { {
    { "uk drill|ukdrill|british drill|london drill", "drill" },
    { "uk hiphop|uk rap|grime", "hiphop" },
    { "drill", "drill" },
    { "boombap|90s rap|old school rap|oldschool rap", "boombap" },
    { "amapiano|log drum", "amapiano" },
    { "afro", "afrobeats" },
    { "reggaeton|dembow|latin", "reggaeton" },
    { "dancehall", "dancehall" },
    { "phonk|memphis", "phonk" },
    { "jersey", "jersey" },
    { "garage|ukg", "ukg" },
    { "house|techno|deep", "house" },
    { "edm|dubstep|festival|future bass", "edm" },
    { "dnb|jungle|breakbeat", "dnb" },
    { "rnb|soul|quiet storm", "rnb" },
    { "lofi|chillhop|neo soul", "lofi" },
    { "funk|disco", "funk" },
    { "rock|punk|metal", "rock" },
    { "jazz|swing", "jazz" },
    { "country|folk|americana|bluegrass", "country" },
    { "pop|top 40|radio", "pop" },
    { "trap|808|rage", "trap" },
    { "hiphop|rap", "hiphop" },
    { "gospel", "gospel" },
} };

constexpr const char* kFallbackFamily = "trap";
} // namespace

juce::String normaliseStyleText(const juce::String& text)
{
    juce::String s = text.toLowerCase();
    for (const auto& fold : kSymbolFolds)
        s = s.replace(fold.from, fold.to);
    s = s.replaceCharacters("&+/", "   ");
    s = collapseSpaces(s);
    for (const auto& fold : kWordFolds)
        s = s.replace(fold.from, fold.to);
    return s.trim();
}

juce::String normaliseGenreFamily(const juce::String& text)
{
    const juce::String s = normaliseStyleText(text);
    for (const auto& rule : kFamilyRules)
        if (containsAnyWord(s, rule.words))
            return rule.family;
    return kFallbackFamily;
}

bool containsAnyWord(const juce::String& text, const juce::String& wordList)
{
    for (const auto& entry : juce::StringArray::fromTokens(wordList, "|", ""))
    {
        const juce::String word = entry.trim();
        if (word.isNotEmpty() && text.containsIgnoreCase(word))
            return true;
    }
    return false;
}
