/*
 * Picks a main-table preset for a part. Both pickers first gather candidates: the rows of a
 * category, narrowed to the genre where that leaves any. presetForRole then tries an ordered list
 * of ids from the genre's rules and, if none is a candidate, draws one by seed; pickCategoryPreset
 * scores each candidate by sound class, exclusions, a small seed-dependent jitter and a tape
 * bonus, and takes the highest. With no candidates the table's first row is the answer, so neither
 * returns null. Nothing is stored between calls.
 */
#include "sounds/preset-choice.h"

#include "song/seeded-random.h"
#include "sounds/preset-catalogue.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace
{
using IdList = std::initializer_list<const char*>;

/** The main-table rows of one category, in table order, narrowed to a genre when possible. */
class Candidates
{
public:
    // wholeCategory is collected in the same pass as a reserve. If no row lists the genre it takes
    // over, so the genre narrows the choice but cannot empty it; only a category without main
    // rows, such as "winds", leaves nothing.
    Candidates(const juce::String& category, const juce::String& genre)
    {
        std::vector<const InstSpec*> wholeCategory;
        for (const auto& row : mainPresetRows())
        {
            if (category != row.category)
                continue;
            wholeCategory.push_back(&row);
            // A case-insensitive substring test on the joined list, so "drill" also accepts rows
            // that list only "ukdrill", such as "gtr-ambient-wash".
            if (genre.isEmpty() || juce::String(row.genres).containsIgnoreCase(genre))
                rows.push_back(&row);
        }
        if (rows.empty())
            rows = std::move(wholeCategory);
    }

    bool empty() const { return rows.empty(); }
    size_t size() const { return rows.size(); }
    const InstSpec* at(size_t index) const { return rows[index]; }

    const InstSpec* find(const char* id) const
    {
        for (const InstSpec* row : rows)
            if (juce::String(row->id) == id)
                return row;
        return nullptr;
    }

private:
    // Pointers into the constant catalogue, so a row picked from here outlives this object.
    std::vector<const InstSpec*> rows;
};

const InstSpec* tableFallback()
{
    return &mainPresetRows().front();
}

struct RoleRequest
{
    juce::String genre;
    juce::String role;
    // Unsigned, so that the remainder in mod() is never negative; a seed of -1 arrives as
    // 4294967295, which is odd.
    uint32_t seed;
    bool darkPocket;
    bool hipHopPhaseA;

    bool even() const { return (seed & 1u) == 0; }
    bool odd() const { return !even(); }
    uint32_t mod(uint32_t k) const { return seed % k; }
    bool is(const char* word) const { return role == word; }
    bool genreIs(const char* word) const { return genre == word; }
};

// The genre rules only depend on the request, so each group appends the ids it would try, in
// order, to one preference list; the first id that is a candidate answers.
using Preferences = std::vector<const char*>;

void add(Preferences& order, IdList ids)
{
    order.insert(order.end(), ids.begin(), ids.end());
}

void countryRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
        add(order, { "bass-finger", "bass-round" });
    if (q.is("guitar"))
        add(order, q.even() ? IdList { "gtr-nylon", "gtr-electric" } : IdList { "gtr-electric", "gtr-nylon" });
    if (q.is("lead"))
        add(order, { "mel-guitar" });
    if (q.is("counter"))
        add(order, { "ctr-guitar" });
}

void rockRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
        add(order, { "bass-finger" });
    if (q.is("guitar"))
        add(order, { "gtr-electric" });
    if (q.is("lead") && q.odd())
        add(order, { "mel-guitar" });
}

void clubRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
    {
        if (q.genreIs("dnb") || q.genreIs("ukg"))
            add(order, { "bass-reese", "bass-moog", "bass-round" });
        else
            add(order, { "bass-moog", "bass-round" });
    }
    if (q.is("lead"))
        add(order, { "mel-saw" });
    if (q.is("arp"))
        add(order, { "arp-saw" });
}

// Only the first id that is a candidate counts, so the order of the tests sets the outcome. For
// trap, seed 15 divides by both 5 and 3 and gets "bass-808-growl", seed 9 gets "808-dirty" and
// seed 7 "808-long". An odd drill seed takes "808-slide" even when it divides by 5.
void eight08Rules(const RoleRequest& q, Preferences& order)
{
    if (q.genreIs("hiphop"))
        add(order, { "808-short" });
    if (q.odd() && q.genreIs("drill"))
        add(order, { "808-slide" });
    else if (q.mod(5) == 0)
        add(order, { "bass-808-growl" });
    else if (q.mod(3) == 0)
        add(order, { "808-dirty" });
    add(order, { "808-long", "808-slide" });
}

// The blocks are not alternatives: a later one still appends its ids, behind those already listed.
// With both flags off, an even seed gives "mel-pluck" and an odd one "mel-tape".
void hipHopLeadRules(const RoleRequest& q, Preferences& order)
{
    if (q.darkPocket)
    {
        if (q.even())
            add(order, { "mel-tape" });
        add(order, { "mel-rhodes", "mel-tape" });
    }
    if (q.hipHopPhaseA)
    {
        static constexpr std::array<const char*, 5> kBySeedMod5 { "ep-velvet", "keys-soft-dusk", "ep-warm-glow", "mel-rhodes", nullptr };
        if (const char* seeded = kBySeedMod5[q.mod(5)])
            add(order, { seeded });
        add(order, { "pno-rhodes", "mel-tape", "keys-soft-dusk" });
    }
    if (q.even())
        add(order, { "mel-pluck" });
    add(order, { "mel-tape", "mel-pluck" });
}

// With darkPocket off and hipHopPhaseA on, seed 4 gives "ep-warm-glow" (remainder 1), seed 3
// "ep-velvet" and seed 5 "keys-soft-dusk". darkPocket puts "pno-rhodes" ahead of all of these.
void hipHopPianoRules(const RoleRequest& q, Preferences& order)
{
    if (q.darkPocket)
        add(order, { "pno-rhodes", "mel-rhodes" });
    if (q.hipHopPhaseA)
    {
        if (q.mod(3) == 1)
            add(order, { "ep-warm-glow" });
        else if (q.mod(3) == 0)
            add(order, { "ep-velvet" });
        add(order, { "keys-soft-dusk", "pno-rhodes", "pno-muted", "keys-chop" });
    }
    add(order, { "pno-grand", "pno-muted" });
}

void hipHopFamilyRules(const RoleRequest& q, Preferences& order)
{
    const bool trapDrillPhonk = isTrapDrillPhonk(q.genre);
    if (q.is("808"))
        eight08Rules(q, order);
    if (q.is("bass"))
        add(order, { "bass-sub", "bass-finger" });
    // For trap the remainder by 3 decides: seed 3 gives "pluck-trap-wire", seed 4
    // "pluck-trap-crystal" and seed 5 "mel-pluck".
    if (q.is("lead") && trapDrillPhonk)
    {
        if (q.genreIs("drill") && q.even())
            add(order, { "pluck-dark-mute" });
        if (q.genreIs("trap") && q.mod(3) == 1)
            add(order, { "pluck-trap-crystal" });
        if (q.genreIs("trap") && q.mod(3) == 0)
            add(order, { "pluck-trap-wire" });
        add(order, { "mel-pluck" });
    }
    if (q.is("piano") && q.genreIs("drill"))
        add(order, { "keys-drill-ice", "keys-dark-uk", "keys-soft-dusk" });
    if (q.is("bells") && trapDrillPhonk)
    {
        if (q.genreIs("drill"))
            add(order, { "mallet-drill-cold", "bell-drill" });
        if (q.genreIs("trap"))
            add(order, { "bell-trap-chime" });
        add(order, { "bell-drill", "mallet-soft" });
    }
    if (q.is("pad") && q.genreIs("drill"))
        add(order, { "texture-drill-fog", "pad-cold-air", "texture-grain" });
    if (q.is("pad") && q.genreIs("trap"))
        add(order, { "pad-trap-haze", "keys-atm", "pad-dark" });
    if (q.is("lead") && q.genreIs("boombap"))
    {
        if (q.mod(3) == 0)
            add(order, { "keys-chop" });
        if (q.even())
            add(order, { "mel-tape" });
        add(order, { "ep-velvet", "mel-rhodes" });
    }
    if (q.is("piano") && q.genreIs("boombap"))
    {
        if (q.even())
            add(order, { "keys-chop" });
        add(order, { "ep-velvet", "pno-rhodes", "mel-rhodes" });
    }
    if (q.is("lead") && q.genreIs("hiphop"))
        hipHopLeadRules(q, order);
    if (q.is("piano") && q.genreIs("hiphop"))
        hipHopPianoRules(q, order);
    if (q.is("pad") && q.genreIs("hiphop") && q.darkPocket)
        add(order, { "pad-dark", "pad-analog" });
}

void soulRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
        add(order, { "bass-finger", "bass-round" });
    // One list serves four genres, and the candidates do the filtering. Seed 4 lists
    // "ep-rnb-silk", "ep-warm-glow", "pno-rhodes" and "mel-rhodes": rnb takes the first, while
    // lofi, absent from the first two rows, gets "pno-rhodes".
    if (q.is("piano"))
    {
        if (q.even())
            add(order, { "ep-rnb-silk" });
        if (q.mod(3) == 1)
            add(order, { "ep-warm-glow" });
        else if (q.mod(3) == 0)
            add(order, { "ep-velvet" });
        if (q.even())
            add(order, { "pno-rhodes" });
        add(order, { "mel-rhodes" });
    }
    if (q.is("pad") && q.genreIs("rnb"))
        add(order, { "pad-rnb-velvet", "pad-warm-bloom", "choir-soft-air" });
    if (q.is("guitar"))
        add(order, { "gtr-clean-rnb" });
}

void funkRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
        add(order, { "bass-finger", "bass-moog" });
    if (q.is("guitar"))
        add(order, { "gtr-electric" });
}

void popRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
    {
        if (q.mod(3) == 0)
            add(order, { "bass-round" });
        add(order, { "bass-finger" });
    }
}

void worldRules(const RoleRequest& q, Preferences& order)
{
    if (q.is("bass"))
    {
        if (q.genreIs("amapiano"))
            add(order, { "bass-log" });
        add(order, { "bass-afro" });
    }
}

struct GenreGroup
{
    std::array<const char*, 5> genres; // unused places are null
    void (*rules)(const RoleRequest&, Preferences&);
};

// The first group that lists the genre exactly gives the rules.
constexpr std::array<GenreGroup, 8> kGenreGroups { {
    { { "country", "folk", "americana" }, countryRules },
    { { "rock" }, rockRules },
    { { "edm", "house", "dnb", "ukg", "jersey" }, clubRules },
    { { "trap", "drill", "phonk", "hiphop", "boombap" }, hipHopFamilyRules },
    { { "rnb", "gospel", "lofi", "jazz" }, soulRules },
    { { "funk" }, funkRules },
    { { "pop" }, popRules },
    { { "afrobeats", "amapiano", "reggaeton", "dancehall" }, worldRules },
} };

// An exact match, unlike the substring test in Candidates: "ukdrill" belongs to no group, so it
// gets no preferences and goes straight to the seeded draw. Null places must be skipped before the
// comparison.
bool listsGenre(const GenreGroup& group, const juce::String& genre)
{
    for (const char* member : group.genres)
        if (member != nullptr && genre == member)
            return true;
    return false;
}

Preferences genrePreferences(const RoleRequest& q)
{
    Preferences order;
    for (const auto& group : kGenreGroups)
    {
        if (listsGenre(group, q.genre))
        {
            group.rules(q, order);
            break;
        }
    }
    return order;
}

constexpr uint32_t kFallbackDrawScale = 1664525u;
constexpr uint32_t kFallbackDrawOffset = 1013904223u;
constexpr float kStapleChance = 0.22f;
constexpr uint32_t kFallbackIndexScale = 0x85EBCA77u;
constexpr uint32_t kFallbackIndexOffset = 0x85EBCA6Bu;

// Reached when no preferred id was a candidate, for instance for a drill guitar, which has no
// rule. The candidates must not be empty, as their number is the divisor below.
const InstSpec* seededFallback(const RoleRequest& q, const Candidates& c)
{
    // Pianos and guitars lean on their one staple sound about a fifth of the time.
    const char* staple = q.is("piano") ? "pno-grand" : q.is("guitar") ? "gtr-nylon" : nullptr;
    if (staple != nullptr)
    {
        uint64_t state = rng::stateFromSeed(q.seed * kFallbackDrawScale + kFallbackDrawOffset);
        // A staple outside the candidates is passed over even when the draw favours it:
        // "gtr-nylon" does not list drill.
        if (rng::unitFloat(state) < kStapleChance)
            if (const InstSpec* found = c.find(staple))
                return found;
    }
    // uint32_t arithmetic wraps by definition, so large seeds still give a valid index. The two
    // drill guitars show the draw: seed 0 leaves the odd offset, whose remainder by 2 is 1, hence
    // "gtr-ambient-wash"; an odd seed gives 0 and "gtr-muted".
    const uint32_t index = (q.seed * kFallbackIndexScale + kFallbackIndexOffset) % static_cast<uint32_t>(c.size());
    return c.at(index);
}

// A rule matches if any one of its three tests does. "mel-guitar" is a lead without "gtr" in its
// id, but voice kind 10 makes it "guitar".
struct ClassRule
{
    const char* idWords;  // "|"-separated substrings of the lower-cased id, or empty
    const char* category; // exact category, or empty
    int voiceKind;        // exact voice kind, or -1
    const char* soundClass;
};

bool idContainsAny(const juce::String& lowerId, const char* words)
{
    if (*words == 0)
        return false;
    for (const auto& word : juce::StringArray::fromTokens(words, "|", ""))
        if (lowerId.contains(word))
            return true;
    return false;
}

// Tested in order; the first rule that matches names the class. The texture rule is split in
// two so that "texture" ids inside the pad rule keep their own class.
constexpr std::array<ClassRule, 16> kClassRules { {
    { "rhodes|ep-velvet|ep-warm", "ep", -1, "ep" },
    { "organ", "", -1, "organ" },
    { "bell", "bells", -1, "bell" },
    { "mallet|marimba|vibes|perc-melodic", "", -1, "mallet" },
    { "gtr", "guitar", 10, "guitar" },
    { "pad|choir|texture-grain|keys-atm", "pad", 9, "pad" },
    { "", "strings", 11, "strings" },
    { "keys-chop|sample", "", -1, "sample" },
    { "keys-dark|keys-soft", "", -1, "keys" },
    { "", "piano", 12, "piano" },
    { "", "arp", -1, "lead" },
    { "", "counter", -1, "texture" },
    { "pluck", "", 6, "pluck" },
    { "tape|soft|ambient", "", -1, "ambient" },
    { "saw|square|chip", "lead", -1, "lead" },
    { "pno|keys", "", -1, "keys" },
} };

// The gap of 22 to a related class exceeds the 14 that jitter and tape bonus can add together, so
// among rows not excluded they never lift a related class over an exact one.
constexpr int kClassMatchScore = 40;
constexpr int kRelatedClassScore = 18;
// Larger than a class match: without the tape bonus an excluded row scores at most 40 - 50 + 6 =
// -4 and loses to any row not excluded, which has at least 0. It is no ban, though: if all
// candidates are excluded, one of them is still returned.
constexpr int kExcludedPenalty = 50;
constexpr int kTapeBonus = 8;
constexpr uint32_t kJitterStep = 17;
constexpr uint32_t kJitterRange = 7;

struct ClassPair
{
    const char* preferred;
    const char* actual;
};

// The pairs work one way: preferring "ep" credits a "piano" row, but preferring "piano" gives an
// "ep" row nothing.
constexpr std::array<ClassPair, 6> kRelatedClasses { {
    { "ep", "piano" },
    { "keys", "piano" },
    { "ambient", "pad" },
    { "texture", "pad" },
    { "sample", "piano" },
    { "sample", "ep" },
} };

int classScore(const juce::String& preferredClass, const juce::String& rowClass)
{
    if (preferredClass.isEmpty())
        return 0;
    if (rowClass.equalsIgnoreCase(preferredClass))
        return kClassMatchScore;
    for (const auto& pair : kRelatedClasses)
        if (preferredClass.equalsIgnoreCase(pair.preferred) && rowClass == pair.actual)
            return kRelatedClassScore;
    return 0;
}

// The count is capped at the list's length; zero or a negative count excludes nothing.
bool isExcluded(const InstSpec& row, const juce::StringArray& excludedIds, int excludedCount)
{
    const int count = juce::jmin(excludedCount, excludedIds.size());
    for (int i = 0; i < count; ++i)
        if (excludedIds[i] == row.id)
            return true;
    return false;
}
} // namespace

juce::String presetSoundClass(const InstSpec& record)
{
    const juce::String lowerId = juce::String(record.id).toLowerCase();
    const juce::String category(record.category);
    for (const auto& rule : kClassRules)
    {
        const bool matches = idContainsAny(lowerId, rule.idWords) || (*rule.category != 0 && category == rule.category)
                          || (rule.voiceKind >= 0 && record.voiceKind == rule.voiceKind);
        if (!matches)
            continue;
        // "texture-grain" matches the pad rule and is given its own class here.
        if (juce::String(rule.soundClass) == "pad" && lowerId.contains("texture"))
            return "texture";
        return rule.soundClass;
    }
    // Rows such as "808-long" match no rule and keep their category as their class.
    return category.isNotEmpty() ? category : juce::String("lead");
}

const InstSpec* presetForRole(const juce::String& genre, const juce::String& role, int seed, bool darkPocket,
                              const ListeningSwitches& switches)
{
    const Candidates candidates(role, genre);
    if (candidates.empty())
        return tableFallback();
    // The phase is asked for "hiphop" whatever the genre; only the hiphop lead and piano rules
    // read the answer.
    const RoleRequest request { genre, role, static_cast<uint32_t>(seed), darkPocket, isHipHopPhaseA("hiphop", switches) };
    for (const char* id : genrePreferences(request))
        if (const InstSpec* found = candidates.find(id))
            return found;
    return seededFallback(request, candidates);
}

const InstSpec* pickCategoryPreset(const juce::String& genre, const juce::String& category, const juce::String& preferredClass,
                                   int seed, bool preferTape, const juce::StringArray& excludedIds, int excludedCount)
{
    const Candidates candidates(category, genre);
    if (candidates.empty())
        return tableFallback();

    const InstSpec* best = nullptr;
    int bestScore = 0;
    for (size_t position = 0; position < candidates.size(); ++position)
    {
        const InstSpec& row = *candidates.at(position);
        int score = classScore(preferredClass, presetSoundClass(row));
        if (isExcluded(row, excludedIds, excludedCount))
            score -= kExcludedPenalty;
        // Adds 0 to 6, depending on position and seed: with seed 5, positions 0, 1 and 2 get 5, 1
        // and 4.
        score += static_cast<int>((static_cast<uint32_t>(position) * kJitterStep + static_cast<uint32_t>(seed)) % kJitterRange);
        if (preferTape && juce::String(row.id).contains("tape"))
            score += kTapeBonus;
        // The null test lets the first row in even with a negative score, and on a tie the earlier
        // row stays. Drill guitars with preferred class "guitar" and seed 5 score 45 and 41, so
        // "gtr-muted" wins; excluding it leaves -5 against 41.
        if (best == nullptr || score > bestScore)
        {
            best = &row;
            bestScore = score;
        }
    }
    return best;
}

bool isTrapDrillPhonk(const juce::String& genre)
{
    return genre == "trap" || genre == "drill" || genre == "phonk";
}
