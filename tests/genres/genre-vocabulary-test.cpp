/*
 * Pins the text rules that the other genre code builds on: how free text becomes a genre id, a
 * profile id, a label, a shortened alias form or a song search text. One table of input and
 * expected output drives all six conversions through a common function type. The remaining tests
 * cover the genre table itself, the yes-or-no word checks, and the lookup of a table row. The
 * functions differ in how much they tidy their input, so a text accepted by one may be refused by
 * another.
 */
#include "genres/genre-vocabulary.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The function name serves only the failure message; apply is what gets called.
struct TextCase
{
    const char* function;
    std::function<juce::String(const juce::String&)> apply;
    const char* input;
    const char* expected;
};

// Wrapping the functions in one std::function type lets a single array hold cases for all of them.
const std::function<juce::String(const juce::String&)> genreId = normaliseGenreId;
const std::function<juce::String(const juce::String&)> profileId = genreProfileId;
const std::function<juce::String(const juce::String&)> longForm = canonicaliseGenreAliases;
const std::function<juce::String(const juce::String&)> shortForm = canonicaliseGenreAliasesShort;
const std::function<juce::String(const juce::String&)> label = genreLabel;
const std::function<juce::String(const juce::String&)> songQuery = normaliseSongQuery;
} // namespace

TEST(GenreVocabulary, tableHasTwentyTwoRowsInSelectorOrder)
{
    // The checks below index the table directly, so a wrong size has to stop the test here.
    ASSERT_EQ(GenreTable.size(), 22u);
    EXPECT_STREQ(GenreTable.front().id, "hiphop");
    EXPECT_STREQ(GenreTable[2].folder, "Trap");
    // Rows 0 and 2 share one label but have different folders, so a label does not identify a row.
    // STREQ compares the characters; EQ would compare the pointers.
    EXPECT_STREQ(GenreTable[2].label, GenreTable[0].label);
    EXPECT_STREQ(GenreTable[20].folder, "Drum-and-Bass");
    EXPECT_STREQ(GenreTable.back().id, "dancehall");
}

TEST(GenreVocabulary, genreTextsNormaliseCanonicaliseAndMapAsDocumented)
{
    // When several words match, a fixed precedence decides: "afro house" is afrobeats, not house,
    // and "deep house trap" is house, not trap. The id and the profile may differ for one text:
    // "uk drill" has the id drill but the profile ukdrill, and "garage" is ukg but generic. An
    // unknown text such as "dubstep" gives an empty id and a capitalised label, while an unknown
    // profile is generic. The short alias form trims the ends but keeps double spaces inside, as
    // in "hiphop  rnb".
    const TextCase cases[] = {
        { "normaliseGenreId", genreId, "Hip Hop/Trap/Rap", "trap" },
        { "normaliseGenreId", genreId, "Hip-Hop", "hiphop" },
        { "normaliseGenreId", genreId, "R&B", "rnb" },
        { "normaliseGenreId", genreId, "Drum & Bass", "dnb" },
        { "normaliseGenreId", genreId, "Drum-and-Bass", "dnb" },
        { "normaliseGenreId", genreId, "Jersey Club", "jersey" },
        { "normaliseGenreId", genreId, "UK Garage", "ukg" },
        { "normaliseGenreId", genreId, "  Lo Fi  ", "lofi" },
        { "normaliseGenreId", genreId, "rap", "hiphop" },
        { "normaliseGenreId", genreId, "rap music", "hiphop" },
        { "normaliseGenreId", genreId, "trap music", "trap" },
        { "normaliseGenreId", genreId, "afro house", "afrobeats" },
        { "normaliseGenreId", genreId, "afro amapiano", "amapiano" },
        { "normaliseGenreId", genreId, "deep house trap", "house" },
        { "normaliseGenreId", genreId, "uk drill", "drill" },
        { "normaliseGenreId", genreId, "garage", "ukg" },
        { "normaliseGenreId", genreId, "Boom Bap", "boombap" },
        { "normaliseGenreId", genreId, "hiphop-trap", "trap" },
        { "normaliseGenreId", genreId, "Jersey-Club", "jersey" },
        { "normaliseGenreId", genreId, "dubstep", "" },
        { "normaliseGenreId", genreId, "", "" },
        { "genreProfileId", profileId, "", "generic" },
        { "genreProfileId", profileId, "UK Drill", "ukdrill" },
        { "genreProfileId", profileId, "NY drill", "drill" },
        { "genreProfileId", profileId, "chicago drill", "drill" },
        { "genreProfileId", profileId, "Rhythm & Blues", "rnb" },
        { "genreProfileId", profileId, "deep", "house" },
        { "genreProfileId", profileId, "deep soul", "rnb" },
        { "genreProfileId", profileId, "grime", "hiphop" },
        { "genreProfileId", profileId, "Lo-Fi", "generic" },
        { "genreProfileId", profileId, "phonk", "generic" },
        { "genreProfileId", profileId, "90s rap", "boombap" },
        { "genreProfileId", profileId, "808", "trap" },
        { "genreProfileId", profileId, "rage", "trap" },
        { "genreProfileId", profileId, "rage beat", "trap" },
        { "genreProfileId", profileId, "UK Garage", "generic" },
        { "genreProfileId", profileId, "garage", "generic" },
        { "genreProfileId", profileId, "folk", "country" },
        { "genreProfileId", profileId, "americana", "country" },
        { "genreProfileId", profileId, "techno", "house" },
        { "genreProfileId", profileId, "deep house", "house" },
        { "genreProfileId", profileId, "Hip-Hop", "hiphop" },
        { "genreProfileId", profileId, "griselda dark", "hiphop" },
        { "genreProfileId", profileId, "pop", "generic" },
        { "genreProfileId", profileId, "Westside Gunn", "hiphop" },
        { "genreProfileId", profileId, "westside gunn jazz", "generic" },
        { "canonicaliseGenreAliases", longForm, "Hip-Hop / R&B", "hiphop rnb" },
        { "canonicaliseGenreAliases", longForm, "four beats", "fournbeats" },
        { "canonicaliseGenreAliases", longForm, "  London  Drill ", "ukdrill" },
        { "canonicaliseGenreAliasesShort", shortForm, " Hip Hop  R&B ", "hiphop  rnb" },
        { "canonicaliseGenreAliasesShort", shortForm, "Drum and Bass", "dnb" },
        { "genreLabel", label, "", "Trap" },
        { "genreLabel", label, "dubstep", "Dubstep" },
        { "genreLabel", label, "R&B", "R&B" },
        { "genreLabel", label, "trap", "Hip Hop/Trap/Rap" },
        { "normaliseSongQuery", songQuery, "  Hello,   World!  ", "hello world" },
        { "normaliseSongQuery", songQuery, "?!,.", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.apply(c.input), juce::String(c.expected)) << c.function << "(\"" << c.input << "\")";

    // The accented letter is dropped, not replaced by a plain e, and the hyphen with its spaces
    // shrinks to one space. The input is decoded as UTF-8 first, so its two bytes count as one
    // character.
    EXPECT_EQ(normaliseSongQuery(juce::String(juce::CharPointer_UTF8("Beyonc\xc3\xa9 - Halo"))), "beyonc halo");
}

TEST(GenreVocabulary, predicatesCompareWholeLowerCasedWords)
{
    // Case is ignored but spaces are not trimmed here or in isCountryFamily, so callers have to
    // pass a trimmed word. "uk drill" fails for its inner space although "ukdrill" passes.
    EXPECT_FALSE(isPerformerGenre(" trap"));
    EXPECT_TRUE(isPerformerGenre("PHONK"));
    EXPECT_TRUE(isPerformerGenre("ukdrill"));
    EXPECT_FALSE(isPerformerGenre("uk drill"));
    EXPECT_FALSE(isPerformerGenre("house"));

    EXPECT_TRUE(isCountryFamily("Folk"));
    EXPECT_TRUE(isCountryFamily("americana"));
    EXPECT_FALSE(isCountryFamily(" country"));
    EXPECT_FALSE(isCountryFamily("bluegrass"));

    // More forgiving than the checks above: a spelling with a space and the variant chicagodrill
    // both pass. phonk is a performer genre without a profile, so it is not known here, and
    // neither is the empty text, even though genreProfileId turns it into generic.
    EXPECT_TRUE(isKnownProfileId("UK Drill"));
    EXPECT_TRUE(isKnownProfileId("chicagodrill"));
    EXPECT_TRUE(isKnownProfileId("generic"));
    EXPECT_FALSE(isKnownProfileId("phonk"));
    EXPECT_FALSE(isKnownProfileId(""));
}

TEST(GenreVocabulary, findGenreEntryComparesIdsOnly)
{
    // Ends the test before the next line would follow a null pointer.
    ASSERT_NE(findGenreEntry(" R&B "), nullptr);
    EXPECT_STREQ(findGenreEntry("R&B")->folder, "RnB");
    // A label or folder name finds nothing, although normaliseGenreId accepts both texts and gives
    // trap and dnb. To look up such a text, normalise it first and pass the id. The spelling with
    // spaces, "drum and bass", does reach dnb directly.
    EXPECT_EQ(findGenreEntry("Hip Hop/Trap/Rap"), nullptr);
    EXPECT_EQ(findGenreEntry("Drum-and-Bass"), nullptr);
    EXPECT_STREQ(findGenreEntry("drum and bass")->id, "dnb");
}
