/*
 * Compares KitKeyLess, which orders a key held as four pieces, with the order juce::String gives
 * the joined text. The first test tries every pairing of ten texts with ten keys; the second
 * relies on that agreement to look up entries of a KitKeyMap without building a String.
 */
#include "sounds/kit-sample-key.h"

#include <gtest/gtest.h>

namespace
{
// Two comparisons may return different magnitudes for the same order, so only -1, 0 or 1 is
// compared.
int sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

// A key given in pieces orders exactly as the joined text would, so that map lookups by
// pieces find the entries stored under whole Strings.
TEST(KitSampleKey, piecesCompareLikeTheJoinedText)
{
    const char* const texts[] = { "",
                                  "trap-modern|hat_closed",
                                  "trap-modern|hat_closed_2",
                                  "trap-modern|hat",
                                  "trap-modern|hat_open",
                                  "trap-modern",
                                  "trap-modern|",
                                  "house-modern|kick",
                                  "trap-modern|h\xc3\xa9t",
                                  "trap-modern|h\xe2\x82\xac" };
    // The keys spell the same ten texts, cut at different places. One row leaves the first and
    // third pieces empty, so an empty piece must not end the comparison early. The last two rows
    // hold characters of two and three bytes.
    const KitKeyPieces keys[] = {
        { "", "", "", "" },
        { "trap-modern", "|", "hat_closed", "" },
        { "trap-modern", "|", "hat_closed", "_2" },
        { "trap-modern", "|", "hat", "" },
        { "", "trap-modern|", "", "hat_open" },
        { "trap-modern", "", "", "" },
        { "trap-modern", "|", "", "" },
        { "house-modern", "|", "kick", "" },
        { "trap-modern", "|", juce::CharPointer_UTF8("h\xc3\xa9t"), "" },
        { "trap-modern", "|", juce::CharPointer_UTF8("h\xe2\x82\xac"), "" },
    };
    for (const auto* raw : texts)
    {
        const auto text = juce::String(juce::CharPointer_UTF8(raw));
        for (const auto& key : keys)
        {
            const auto joined = juce::String(key.first.text) + juce::String(key.second.text) + juce::String(key.third.text)
                                + juce::String(key.fourth.text);
            EXPECT_EQ(sign(KitKeyLess::compare(text, key)), sign(text.compare(joined))) << text << " / " << joined;
        }
    }
}

TEST(KitSampleKey, aMapFindsEntriesByPieces)
{
    KitKeyMap<int> map;
    map["trap-modern|hat_closed"] = 1;
    map["trap-modern|hat_closed_2"] = 2;
    map["trap-modern|hat"] = 3;
    EXPECT_EQ(map.find(KitKeyPieces { "trap-modern", "|", "hat_closed", "_2" })->second, 2);
    EXPECT_EQ(map.find(KitKeyPieces { "trap-modern", "|", "hat", "" })->second, 3);
    // A key that shares all but its last character with a stored one must still miss.
    EXPECT_EQ(map.find(KitKeyPieces { "trap-modern", "|", "hat_closed", "_3" }), map.end());
}
