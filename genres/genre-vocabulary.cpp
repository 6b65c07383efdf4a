/*
 * Free genre text is reduced to a key in two steps: ordered spelling replacements give a canonical
 * form, then exact lookups or a keyword table choose the result. The short form serves the genre
 * table and its ids, the long form the profile ids, and the two are not interchangeable: "UK
 * drill" ends as genre id "drill" but as profile id "ukdrill". Both forms lower-case first,
 * because the replacements and keywords are case-sensitive and written in lower case. The one
 * thing kept between calls is the table of canonical row texts, built on first use and only read
 * afterwards.
 */
#include "genres/genre-vocabulary.h"

#include "genres/keyword-rules.h"

#include <utility>

namespace
{
using keywords::Keyword;
using keywords::Match;
using keywords::Rule;

using Replacement = std::pair<const char*, const char*>;

template <size_t N>
juce::String replaceInOrder(juce::String text, const std::array<Replacement, N>& replacements)
{
    // Each pair works on the result of the pairs before it, so the order within a list is part of
    // the rule.
    for (const auto& [from, to] : replacements)
        text = text.replace(from, to);
    return text;
}

// The spellings both canonical forms fold, in the middle of each form's own list.
constexpr auto kSharedSpellings = std::to_array<Replacement>({
    { "hip hop", "hiphop" },
    { "hip-hop", "hiphop" },
    { "boom bap", "boombap" },
    { "boom-bap", "boombap" },
    { "lo-fi", "lofi" },
    { "lo fi", "lofi" },
});

constexpr auto kShortAliasesBefore = std::to_array<Replacement>({
    { "r&b", "rnb" },
    { "r and b", "rnb" },
});

// Hyphenated folder names such as "uk-garage" are not folded here. They still match in
// normaliseGenreId, because the table's folder texts go through the same lists as the query.
constexpr auto kShortAliasesAfter = std::to_array<Replacement>({
    { "jersey club", "jersey" },
    { "uk garage", "ukg" },
    { "drum & bass", "dnb" },
    { "drum and bass", "dnb" },
});

// These must run while "&" is still in the text. Once it is a space, "drum & bass" would read
// "drum bass", which no later list folds.
constexpr auto kLongAliasesBeforeSeparators = std::to_array<Replacement>({
    { "rhythm & blues", "rnb" },
    { "rhythm and blues", "rnb" },
    { "r&b", "rnb" },
    { "drum & bass", "dnb" },
});

// "r b" is a plain substring rule on purpose: it also fires across word boundaries.
constexpr auto kLongAliasesBefore = std::to_array<Replacement>({
    { "r and b", "rnb" },
    { "r b", "rnb" },
});

// The hip-hop entry relies on the shared spellings having run: "dark hip hop" first becomes "dark
// hiphop" and only then "darkhiphop".
constexpr auto kLongAliasesAfter = std::to_array<Replacement>({
    { "neo soul", "neosoul" },
    { "neo-soul", "neosoul" },
    { "dark hiphop", "darkhiphop" },
    { "sparse dark", "sparsedark" },
    { "griselda dark", "griseldadark" },
    { "drum and bass", "dnb" },
    { "uk drill", "ukdrill" },
    { "uk-drill", "ukdrill" },
    { "british drill", "ukdrill" },
    { "london drill", "ukdrill" },
    { "new york drill", "nydrill" },
    { "ny drill", "nydrill" },
    { "chicago drill", "chicagodrill" },
});

// Compared after short canonicalisation, so the table label "Hip Hop/Trap/Rap" arrives here as
// "hiphop/trap/rap".
constexpr std::array<const char*, 3> kTrapLabelSpellings { "hiphop/trap/rap", "hiphop / trap", "hiphop-trap" };

// Row order settles texts with several hits: "hiphop trap" gives "hiphop". Plain "rap" is matched
// only as the whole text or at its start, since a contains rule would also fire inside "trap",
// whose row comes later.
constexpr auto kGenreIdKeywords = std::to_array<Rule>({
    { { { { "afro", Match::contains, "amapiano" } } }, "afrobeats" },
    { { { { "amapiano" } } }, "amapiano" },
    { { { { "techno" }, { "deep house" } } }, "house" },
    { { { { "rap", Match::equals }, { "rap ", Match::startsWith }, { "hiphop" } } }, "hiphop" },
    { { { { "boombap" } } }, "boombap" },
    { { { { "trap" } } }, "trap" },
    { { { { "drill" } } }, "drill" },
    { { { { "rnb" } } }, "rnb" },
    { { { { "phonk" } } }, "phonk" },
    { { { { "lofi" } } }, "lofi" },
    { { { { "reggaeton" } } }, "reggaeton" },
    { { { { "gospel" } } }, "gospel" },
    { { { { "country" } } }, "country" },
    { { { { "jazz" } } }, "jazz" },
    { { { { "funk" } } }, "funk" },
    { { { { "rock" } } }, "rock" },
    { { { { "house" } } }, "house" },
    { { { { "edm" } } }, "edm" },
    { { { { "pop" } } }, "pop" },
    { { { { "jersey" } } }, "jersey" },
    { { { { "ukg" }, { "garage" } } }, "ukg" },
    { { { { "dnb" }, { "drum" } } }, "dnb" },
    { { { { "dancehall" } } }, "dancehall" },
});

// "rage" is matched as a whole word so that garage genres do not fall into trap.
constexpr auto kProfileIdKeywords = std::to_array<Rule>({
    { { { { "sparsedark" }, { "darkhiphop" }, { "griseldadark" }, { kDarkHipHopArtist, Match::contains, "jazz" } } },
      "hiphop" },
    { { { { "boombap" }, { "90s rap" }, { "old school rap" }, { "oldschool rap" } } }, "boombap" },
    { { { { "ukdrill" } } }, "ukdrill" },
    { { { { "drill" } } }, "drill" },
    { { { { "trap" }, { "808" }, { "rage", Match::wholeWord } } }, "trap" },
    { { { { "neosoul" }, { "lofi" }, { "chillhop" } } }, "generic" },
    { { { { "rnb" }, { "soul" }, { "quiet storm" } } }, "rnb" },
    { { { { "country" }, { "folk" }, { "americana" }, { "bluegrass" } } }, "country" },
    { { { { "house" }, { "techno" }, { "deep", Match::equals } } }, "house" },
    { { { { "hiphop" }, { "rap" }, { "grime" } } }, "hiphop" },
});

// Being listed does not mean genreProfileId returns the id: "nydrill" and "chicagodrill" are known
// here, yet that function gives "drill" for both.
constexpr std::array<const char*, 11> kKnownProfileIds { "hiphop", "trap",  "boombap", "rnb",          "country", "house",
                                                         "drill",  "ukdrill", "nydrill", "chicagodrill", "generic" };

// "phonk" is a genre id that genreProfileId turns into "generic", so the answer depends on which
// kind of id the caller passes.
constexpr std::array<const char*, 7> kPerformerGenres { "rnb", "trap", "hiphop", "boombap", "drill", "ukdrill", "phonk" };

constexpr std::array<const char*, 3> kCountryFamilies { "country", "folk", "americana" };

// Exact and case-sensitive; callers lower-case the text first.
template <size_t N>
bool equalsOneOf(const juce::String& text, const std::array<const char*, N>& words)
{
    for (const auto* word : words)
        if (text == word)
            return true;
    return false;
}
} // namespace

juce::String collapseSpaces(const juce::String& text)
{
    auto result = text;
    // One pass only about halves a run, so it repeats until no pair is left: five spaces become
    // three, then two, then one.
    while (result.contains("  "))
        result = result.replace("  ", " ");
    return result;
}

juce::String canonicaliseGenreAliasesShort(const juce::String& text)
{
    auto s = replaceInOrder(text.toLowerCase().trim(), kShortAliasesBefore);
    // Only the ends were trimmed, so a double space inside "hip  hop" keeps that text from being
    // folded.
    s = replaceInOrder(s, kSharedSpellings);
    return replaceInOrder(s, kShortAliasesAfter);
}

juce::String canonicaliseGenreAliases(const juce::String& text)
{
    auto s = replaceInOrder(text.toLowerCase(), kLongAliasesBeforeSeparators);
    // The second string needs one space for each character replaced. "R & B" becomes "r   b" here,
    // collapses to "r b" on the next line and is then folded to "rnb".
    s = s.replaceCharacters("&+/", "   ");
    s = replaceInOrder(collapseSpaces(s), kLongAliasesBefore);
    s = replaceInOrder(s, kSharedSpellings);
    s = replaceInOrder(s, kLongAliasesAfter);
    // Trimming waits until the end because a separator at either end, as in "+trap", has become a
    // space by now.
    return collapseSpaces(s).trim();
}

namespace
{
// The short canonical forms of the genre table's texts, worked out once: genre names are
// matched against them many times per song.
struct CanonicalGenreRow
{
    juce::String label;
    juce::String id;
    juce::String folder;
};

const std::array<CanonicalGenreRow, kGenreCount>& canonicalGenreRows()
{
    // A function-local static is initialised once, on the first call, even with several threads
    // calling, and the returned reference stays valid for the rest of the program.
    static const auto rows = [] {
        std::array<CanonicalGenreRow, kGenreCount> canonical;
        // Entry n must describe GenreTable row n, because the lookups find a position here and
        // read the result from the same position there.
        for (size_t index = 0; index < GenreTable.size(); ++index)
            canonical[index] = { canonicaliseGenreAliasesShort(GenreTable[index].label),
                                 canonicaliseGenreAliasesShort(GenreTable[index].id),
                                 canonicaliseGenreAliasesShort(GenreTable[index].folder) };
        return canonical;
    }();
    return rows;
}
} // namespace

juce::String normaliseGenreId(const juce::String& text)
{
    const auto s = canonicaliseGenreAliasesShort(text);
    if (s.isEmpty())
        return {};
    // The "hiphop" and "trap" rows share one label, and the "hiphop" row comes first. Without this
    // test the row loop below would turn that label into "hiphop".
    if (equalsOneOf(s, kTrapLabelSpellings))
        return "trap";

    const auto& canonical = canonicalGenreRows();
    for (size_t index = 0; index < GenreTable.size(); ++index)
        if (s == canonical[index].label || s == canonical[index].id || s == canonical[index].folder)
            return GenreTable[index].id;

    // Text that names no row exactly is searched for keywords: "dark trap beat" gives "trap", and
    // text without a hit gives an empty String.
    return keywords::firstHit(s, kGenreIdKeywords);
}

// The pointer leads into the constant genre table, so it never dangles and the caller must not
// free it. Only ids are compared, with no keyword search, so "trap soul" gives null.
const GenreEntry* findGenreEntry(const juce::String& text)
{
    const auto s = canonicaliseGenreAliasesShort(text);
    const auto& canonical = canonicalGenreRows();
    for (size_t index = 0; index < GenreTable.size(); ++index)
        if (s == canonical[index].id)
            return &GenreTable[index];
    return nullptr;
}

juce::String genreLabel(const juce::String& text)
{
    if (const auto* row = findGenreEntry(text))
        return row->label;
    if (text.isEmpty())
        return "Trap";
    // Works on the caller's text, not the canonical form, so the rest keeps its own case and
    // spelling: "dark ambient" becomes "Dark ambient".
    return text.substring(0, 1).toUpperCase() + text.substring(1);
}

juce::String genreProfileId(const juce::String& text)
{
    const auto s = canonicaliseGenreAliases(text);
    if (s.isEmpty())
        return "generic";
    // The row order matters here. "trap" contains "rap", so the trap row must stay ahead of the
    // hiphop row, and "neo soul" gives "generic" because its row is tried before the rnb row with
    // plain "soul".
    const auto hit = keywords::firstHit(s, kProfileIdKeywords);
    return hit.isEmpty() ? juce::String("generic") : hit;
}

bool isKnownProfileId(const juce::String& text)
{
    return equalsOneOf(canonicaliseGenreAliases(text), kKnownProfileIds);
}

bool isPerformerGenre(const juce::String& text)
{
    return equalsOneOf(text.toLowerCase(), kPerformerGenres);
}

bool isCountryFamily(const juce::String& text)
{
    return equalsOneOf(text.toLowerCase(), kCountryFamilies);
}

juce::String normaliseSongQuery(const juce::String& text)
{
    juce::String kept;
    for (auto character : text.toLowerCase())
    {
        // Any other character becomes a space instead of vanishing, so it still separates words:
        // "Don't" gives "don t". Accented letters count as other characters too, so "café" gives
        // "caf" after the trim.
        const bool keep = (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') || character == ' ';
        kept += keep ? character : static_cast<juce::juce_wchar>(' ');
    }
    return collapseSpaces(kept).trim();
}
