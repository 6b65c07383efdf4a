/*
 * Checks the text handling beneath style parsing: mapping a typed genre to a family, folding
 * spelling variants into one form, and searching a text for words from a list separated by bars.
 * The tables pin down surprising results as well as obvious ones, since the order of the rules and
 * the reach of the folds decide them.
 */
#include "style/style-vocabulary.h"

#include <gtest/gtest.h>

// Rule order shows in "deep trap", which becomes house although it contains "trap". Empty and
// unknown genres such as "polka" fall back to trap.
TEST(StyleVocabulary, genreTextsNameTheirFamilyByTheFirstMatchingRule)
{
    const struct
    {
        const char* genre;
        const char* family;
    } cases[] = {
        { "R&B", "rnb" },
        { "rhythm and blues", "rnb" },
        { "Rhythm & Blues", "rnb" },
        { "Hip-Hop", "hiphop" },
        { "hip hop", "hiphop" },
        { "UK Drill", "drill" },
        { "drill", "drill" },
        { "grime", "hiphop" },
        { "afroswing", "afrobeats" },
        { "deep trap", "house" },
        { "", "trap" },
        { "polka", "trap" },
        { "neo soul", "rnb" },
        { "lo-fi", "lofi" },
        { "boom bap", "boombap" },
        { "Drum & Bass", "dnb" },
        { "drum-and-bass", "dnb" },
        { "log drum", "amapiano" },
        { "dembow", "reggaeton" },
        { "memphis", "phonk" },
        { "Jersey Club", "jersey" },
        { "UK Garage", "ukg" },
        { "future bass", "edm" },
        { "disco", "funk" },
        { "punk", "rock" },
        { "bluegrass", "country" },
        { "top 40", "pop" },
        { "rage", "trap" },
        { "gospel", "gospel" },
        { "jazz", "jazz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseGenreFamily(c.genre), c.family) << c.genre;
}

TEST(StyleVocabulary, foldsReachInsideWords)
{
    // The fold ignores word boundaries: the "r b" across "summer beat" becomes "rnb", giving
    // "summe" + "rnb" + "eat".
    EXPECT_EQ(normaliseStyleText("summer beat"), "summernbeat");
    EXPECT_EQ(normaliseStyleText("  Hip-Hop / R&B  "), "hiphop rnb");
    EXPECT_EQ(normaliseStyleText("drum&bass+lo-fi"), "dnb lofi");
}

TEST(StyleVocabulary, containsAnyWordIgnoresCaseAndEmptyEntries)
{
    EXPECT_TRUE(containsAnyWord("Dark Night", "evil||night"));
    // Entries are trimmed and may match inside a word, so " hard " is found in "hardcore".
    EXPECT_TRUE(containsAnyWord("hardcore", " hard |soft"));
    // An empty entry must be skipped, because an empty string would otherwise be found in any
    // text.
    EXPECT_FALSE(containsAnyWord("calm", "||"));
    EXPECT_FALSE(containsAnyWord("", "dark"));
}
