/*
 * Folds a text's code points into a 64-bit number and spells that number in hexadecimal.
 */
#include "common/text-hash.h"

namespace texthash
{
uint64_t hashText(const juce::String& text)
{
    uint64_t hash = 0;
    // For "ab" this gives 97 * 101 + 98 = 9895.
    for (auto character = text.getCharPointer(); !character.isEmpty();)
        hash = hash * 101u + static_cast<uint64_t>(character.getAndAdvance());
    return hash;
}

juce::String hashTextHex(const juce::String& text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    auto hash = hashText(text);
    juce::String digits;
    do
    {
        // The lowest digit comes out first, so each one goes in front: 9895 becomes "26a7".
        digits = juce::String::charToString(kDigits[hash & 15u]) + digits;
        hash >>= 4;
    } while (hash != 0);
    return digits;
}
} // namespace texthash
