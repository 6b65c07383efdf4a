/*
 * Folds a family word into one of six broad families by an exact table lookup, which the layer
 * plan uses to name its layers.
 */
#include "genres/instrument-family-words.h"

#include <array>

namespace
{
struct FamilyWord
{
    const char* word;
    const char* family;
};

constexpr std::array<FamilyWord, 12> kFamilyWords { {
    { "ep", "piano" },
    { "keys", "piano" },
    { "piano", "piano" },
    { "organ", "piano" },
    { "guitar", "guitar" },
    { "pad", "pad" },
    { "ambient", "pad" },
    { "texture", "pad" },
    { "strings", "strings" },
    { "bell", "bells" },
    { "mallet", "bells" },
    { "lead", "lead" },
} };

// Candidate words of the layer plan without a row, such as "pluck", "sample" and "brass", end here
// too.
constexpr const char* kOtherFamily = "lead";
} // namespace

juce::String normaliseInstrumentFamily(const juce::String& family)
{
    const juce::String word = family.toLowerCase();
    for (const auto& row : kFamilyWords)
        if (word == row.word)
            return row.family;
    return kOtherFamily;
}
