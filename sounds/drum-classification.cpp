/*
 * Classifies drum samples by the words in their paths, without opening a file. It derives a
 * sample's drum role, a kit's genre tags, and a score for how well a path suits a role and genre.
 * The matching runs on lower-cased text against fixed read-only tables, so new table words must be
 * lower case, and a word also matches inside a longer one. Roles come from ordered tests where the
 * first match wins, while tags and scores gather from each rule that matches.
 */
#include "sounds/drum-classification.h"

#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"

#include <array>
#include <initializer_list>
#include <span>

namespace
{
using Words = std::initializer_list<const char*>;

bool containsAny(const juce::String& text, Words words)
{
    for (const char* word : words)
        if (text.contains(word))
            return true;
    return false;
}

// Compares whole strings, unlike containsAny: "hat_open" equals only "hat_open", not a longer name
// that contains it.
bool isOneOf(const juce::String& genre, Words genres)
{
    for (const char* candidate : genres)
        if (genre == candidate)
            return true;
    return false;
}

// Words that mark kits made for the trap family by producers and sample brands.
constexpr const char* kTrapProducerWord = "rage";

struct KeywordTagRule
{
    Words words;
    Words tags;
};

// An initializer_list does not own its words; because the table is static, the arrays behind them
// live as long as it does.
const std::array<KeywordTagRule, 22>& keywordTagRules()
{
    static const std::array<KeywordTagRule, 22> rules{{
        {{"trap", "808 kit", "808s"}, {"trap"}},
        {{"drill"}, {"drill"}},
        {{"phonk"}, {"phonk"}},
        {{"jersey"}, {"jersey"}},
        {{"hiphop", "hip-hop", "hip hop", "hip_hop", "rap kit", "rap pack"}, {"hiphop"}},
        {{"boom", "boom bap", "boombap", "boom-bap", "boom_bap"}, {"boombap"}},
        {{"rnb", "r&b", "r and b", "r_n_b", "neo soul", "neosoul"}, {"rnb"}},
        {{"pop", "top 40", "chart"}, {"pop"}},
        {{"country", "americana", "folk", "nashville", "bluegrass"}, {"country", "folk", "americana"}},
        {{"plugg", kTrapProducerWord, "opium", "jerk", "pluggnb", "sigil"}, {"trap", "phonk", "drill", "hiphop", "jersey", "rnb"}},
        {{"billboard"}, {"pop", "rnb", "trap", "hiphop", "house", "country"}},
        {{"veltor kit", "veltor drums", "tampa", "southern"}, {"trap", "hiphop", "boombap", "rnb", "phonk", "lofi"}},
        {{"house", "909", "techno"}, {"house"}},
        {{"edm", "festival"}, {"edm"}},
        {{"ukg", "garage"}, {"ukg"}},
        {{"afro", "amapiano"}, {"afrobeats", "amapiano"}},
        {{"reggaeton", "dembow", "dancehall"}, {"reggaeton", "dancehall"}},
        {{"lofi", "lo-fi", "jazz"}, {"lofi", "jazz"}},
        {{"rock", "live kit"}, {"rock"}},
        {{"funk", "soul"}, {"funk"}},
        {{"gospel"}, {"gospel"}},
        {{"dnb", "drum and bass", "jungle"}, {"dnb"}},
    }};
    return rules;
}

// Given to a kit whose path names no genre at all, so that it still gets tags.
constexpr std::array<const char*, 8> kFallbackGenreTags{"trap", "hiphop", "rnb", "pop", "phonk", "drill", "boombap", "jersey"};

// The change applies once when the genre is listed and the path holds at least one of the words; a
// negative change pushes the path down.
struct ScoreRule
{
    Words genres;
    Words words;
    int change;
};

// Rows add up, even opposing ones: for "country", a path with both "acoustic" and "trap" gets 24 -
// 18 = 6.
const std::array<ScoreRule, 14>& genreScoreRules()
{
    static const std::array<ScoreRule, 14> rules{{
        {{"boombap"}, {"boom", "boom bap", "boom-bap", "boom_bap"}, 26},
        {{"hiphop"}, {"hip-hop", "hip hop", "hip_hop", "rap"}, 22},
        {{"rnb"}, {"r&b", "r and b", "neo soul", "neosoul"}, 22},
        {{"country", "folk", "americana"}, {"country", "americana", "folk", "nashville", "acoustic", "brush"}, 24},
        {{"trap", "drill", "phonk", "jersey"}, {"trap", "808", "drill", "phonk", "jersey", kTrapProducerWord}, 20},
        {{"house", "edm", "ukg"}, {"house", "909", "edm", "ukg", "garage", "techno"}, 18},
        {{"lofi", "jazz"}, {"lofi", "lo-fi", "jazz", "dust", "tape", "vintage"}, 18},
        {{"rock"}, {"rock", "live"}, 16},
        {{"funk", "gospel"}, {"funk", "soul", "gospel"}, 16},
        {{"afrobeats", "amapiano", "reggaeton", "dancehall"}, {"afro", "amapiano", "reggaeton", "dembow", "dancehall"}, 16},
        {{"pop"}, {"pop", "billboard", "chart", "top 40"}, 14},
        {{"country", "folk", "americana"}, {"trap", "drill", "phonk"}, -18},
        {{"trap", "drill", "phonk"}, {"acoustic", "brush", "country"}, -12},
        {{"boombap", "lofi"}, {"festival", "edm"}, -10},
    }};
    return rules;
}

// Counted on top of the general genre rules, for hat roles only. For "hiphop", a path with "tight"
// and "tape" gets 14 - 6 = 8.
const std::array<ScoreRule, 11>& hatGenreRules()
{
    static const std::array<ScoreRule, 11> rules{{
        {{"trap", "drill", "phonk", "jersey"}, {"808", "dark", "tight", kTrapProducerWord}, 18},
        {{"trap", "drill", "phonk", "jersey"}, {"acoustic", "jazz"}, -8},
        {{"house", "edm", "ukg"}, {"909", "house", "analog", "crisp"}, 16},
        {{"boombap", "lofi", "jazz"}, {"dust", "vintage", "tape", "swing"}, 14},
        {{"hiphop"}, {"clean", "tight", "modern", "punch"}, 14},
        {{"hiphop"}, {"dust", "vintage", "tape"}, -6},
        {{"rnb", "pop"}, {"silk", "soft", "dark", "closed"}, 12},
        {{"country", "folk", "americana"}, {"acoustic", "brush", "wood", "soft"}, 14},
        {{"funk"}, {"ghost", "tight", "funk", "crisp"}, 14},
        {{"rock"}, {"rock", "live", "acoustic", "punch"}, 14},
        {{"afrobeats", "amapiano", "reggaeton"}, {"perc", "rim", "wood", "tight"}, 12},
    }};
    return rules;
}

// Several matching words in one rule still count once; the sum has no limits.
template <size_t N>
int applyRules(const std::array<ScoreRule, N>& rules, const juce::String& genre, const juce::String& path)
{
    int total = 0;
    for (const auto& rule : rules)
        if (isOneOf(genre, rule.genres) && containsAny(path, rule.words))
            total += rule.change;
    return total;
}

// The order settles mixed names: "chh 01" in an "open hats" folder is closed because the file name
// is tested first, but "tick 1" there is open. A hat of no stated kind counts as closed.
juce::String hatRole(const juce::String& base, const juce::String& folder)
{
    if (containsAny(base, {"pedal", "foot"}))
        return "hat_tick";
    if (containsAny(base, {"closed", "close", "chh", "hhc"}))
        return "hat_closed";
    if (containsAny(base, {"open", "ohat", "hho"}) || folder.contains("open hat"))
        return "hat_open";
    if (containsAny(base, {"tick", "metro"}))
        return "hat_tick";
    if (base.contains("roll"))
        return "hat_roll";
    return "hat_closed";
}

// The first match wins, so moving a test changes roles: "808 kick" is an 808, and "rimshot" in a
// snare folder is a rim.
juce::String otherRole(const juce::String& base, const juce::String& folder)
{
    auto either = [&](Words words) { return containsAny(folder, words) || containsAny(base, words); };
    // A folder for both snares and claps cannot decide, so the file name does, with snare as the
    // default.
    if (folder.contains("snare") && folder.contains("clap"))
        return base.contains("clap") ? "clap" : "snare";
    if (either({"808"}))
        return "808";
    if (either({"kick"}) || base.contains("kik"))
        return "kick";
    if (either({"rim"}))
        return "rim";
    // A file named snare inside a clap folder remains a snare.
    if (either({"clap"}))
        return base.contains("snare") ? "snare" : "clap";
    if (either({"snare"}))
        return "snare";
    // The file name needs a space before "tom", which keeps "custom" from matching; the folder
    // name does not.
    if (folder.contains("tom") || containsAny(base, {" tom", "timbale"}))
        return "perc";
    if (either({"cowbell"}))
        return "cowbell";
    if (either({"shaker"}) || base.contains("tamb"))
        return "shaker";
    if (either({"clave"}))
        return "clave";
    if (either({"conga"}) || base.contains("bongo"))
        return "conga";
    if (containsAny(folder, {"perc", "hits"}) || containsAny(base, {"perc", "snap"}))
        return "perc";
    return {};
}

// The genre named by a ".../Genres/<folder>/..." path, or empty.
juce::String genreOfGenreFolder(const juce::String& lowerPath)
{
    const int marker = lowerPath.indexOf("/genres/");
    if (marker < 0)
        return {};
    // Skips the eight characters of "/genres/", so "/x/genres/drill/kits/a.wav" leaves "drill" as
    // the folder text.
    const juce::String rest = lowerPath.substring(marker + 8);
    const int slash = rest.indexOfChar('/');
    const juce::String folderText = slash >= 0 ? rest.substring(0, slash) : rest;
    const juce::String canonical = canonicaliseGenreAliasesShort(folderText);
    // Settled before the table search, so the table's rows cannot change this result.
    if (canonical == "hiphop-trap")
        return "trap";
    // Both sides pass through the same alias function before they are compared, and the first row
    // that matches by folder, label or id wins.
    for (const auto& row : GenreTable)
    {
        if (canonicaliseGenreAliasesShort(row.folder) == canonical || canonicaliseGenreAliasesShort(row.label) == canonical
            || canonicaliseGenreAliasesShort(row.id) == canonical)
            return row.id;
    }
    return normaliseGenreId(folderText);
}
} // namespace

juce::String kitIndexKey(const juce::String& genre, const juce::String& role)
{
    return genre + "|" + role;
}

// Rules out cymbals first, then picks out rides and hats, and leaves the rest to otherRole. An
// empty result means no role was recognised.
juce::String drumRoleFromFileName(const juce::File& file)
{
    const juce::String base = file.getFileNameWithoutExtension().toLowerCase();
    const juce::String folder = file.getParentDirectory().getFileName().toLowerCase();
    const juce::String path = file.getFullPathName().toLowerCase();
    // The full path brings in the folders above the parent too, so a word in one of those also
    // counts in the tests on this text.
    const juce::String all = folder + " " + base + " " + path;

    if (all.contains("crash") && !all.contains("ride"))
        return {};
    // A ride folder counts only when "hat" appears nowhere in the path; "ride" in the file name is
    // enough by itself.
    if (base.contains("ride") || (folder.contains("ride") && !all.contains("hat")))
        return "hat_ride";
    if (all.contains("cymbal") && !all.contains("hat") && !all.contains("ride"))
        return {};
    const bool hatNamed = containsAny(folder, {"hat", "hh"}) || containsAny(base, {"hat", "hhc", "hho", "hi-hat", "hihat", "pedal"});
    // A snare or clap filed among hats goes to otherRole: "snare 02" in "hats" becomes a snare.
    if (hatNamed && !base.contains("snare") && !base.contains("clap"))
        return hatRole(base, folder);
    return otherRole(base, folder);
}

juce::StringArray genresFromKitPath(const juce::String& path)
{
    const juce::String lower = path.toLowerCase();
    juce::StringArray tags;
    // The folder's genre goes in first and therefore heads the list; keyword tags follow in table
    // order without duplicates.
    if (const juce::String folderGenre = genreOfGenreFolder(lower); folderGenre.isNotEmpty())
        tags.addIfNotAlreadyThere(folderGenre);
    for (const auto& rule : keywordTagRules())
        if (containsAny(lower, rule.words))
            for (const char* tag : rule.tags)
                tags.addIfNotAlreadyThere(tag);
    if (tags.isEmpty())
        for (const char* tag : kFallbackGenreTags)
            tags.add(tag);
    return tags;
}

// Adds up independent bonuses and penalties. "/kits/Trap Hard Kick.wav" as a "kick" for "trap"
// scores 10 + 28 + 20 + 8 = 66. The genre must be lower case, since it is sought in the lowered
// path.
int kitStyleScore(const juce::String& path, const juce::String& role, const juce::String& genre)
{
    const juce::String p = path.toLowerCase();
    const juce::String folder = genreFolderName(genre).toLowerCase();
    // Either slash style is accepted; lying in the genre's own kits folder is worth 48 more than
    // lying elsewhere.
    int score = (p.contains("/genres/" + folder + "/kits") || p.contains("\\genres\\" + folder + "\\kits")) ? 58 : 10;
    // An empty genre earns this bonus for every path, so it favours none.
    if (genre.isEmpty() || p.contains(genre))
        score += 28;
    score += applyRules(genreScoreRules(), genre, p);

    if (role.startsWith("hat_"))
    {
        int hat = 8;
        if (isOneOf(role, {"hat_closed", "hat_roll", "hat_tick"}))
        {
            // "open" replaces the starting 8 instead of adding to it, a drop of 42 that later
            // bonuses can partly win back.
            hat = p.contains("open") ? -34 : 8;
            if (containsAny(p, {"ride", "crash"}))
                hat -= 48;
            if (p.contains("loop"))
                hat -= 28;
            if (containsAny(p, {"closed", "close"}))
                hat += 22;
            if (containsAny(p, {"tight", "short", "crisp", "dry"}))
                hat += 16;
            if (containsAny(p, {"tick", "metro", "pedal"}))
                hat += 14;
            if (containsAny(p, {"808", "trap", "drill"}))
                hat += 12;
        }
        else if (role == "hat_open")
        {
            // An open hat must say so: the word makes a difference of 30.
            hat += p.contains("open") ? 20 : -10;
            if (p.contains("closed"))
                hat -= 20;
        }
        else if (role == "hat_ride")
        {
            if (p.contains("ride"))
                hat += 30;
            else if (p.contains("hat"))
                hat -= 15;
        }
        hat += applyRules(hatGenreRules(), genre, p);
        // Takes the starting 8 off again. For "hat_closed", a path with "closed" and "tight" adds
        // 8 + 22 + 16 - 8 = 38 before the hat genre rules.
        score += hat - 8;
    }
    else if (role == "808")
    {
        if (containsAny(p, {"808", "sub", "bass"}))
            score += 12;
        // The 12 above still applies, so "808" is worth 8 here.
        if (genre == "boombap" && p.contains("808"))
            score -= 4;
    }
    else if (role == "kick")
    {
        if (containsAny(p, {"punch", "hard", "thump"}))
            score += 8;
        if (isOneOf(genre, {"boombap", "lofi"}) && containsAny(p, {"dust", "soft"}))
            score += 10;
    }
    else if (isOneOf(role, {"snare", "clap", "rim"}))
    {
        // The three roles share these words, so "rim" also lifts a path scored as a snare or clap.
        if (containsAny(p, {"snap", "crack", "rim"}))
            score += 6;
        if (isOneOf(genre, {"house", "edm", "pop"}) && p.contains("clap"))
            score += 10;
    }
    // Not clamped: penalties can take the score below zero.
    return score;
}
