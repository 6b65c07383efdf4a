/*
 * Picks a preset by adding up points for each catalogue row and returning the id with the highest
 * total. The genre is the one hard filter: role, family, density and reuse only shift the score,
 * so a poor fit can still win when nothing better serves the genre. A first pass over the
 * catalogue finds out what the presets already in use sound like, and a second pass scores the
 * rows against that. The seed adds a small offset that varies the choice between close rows.
 */
#include "genres/melodic-preset-choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Row order matters, because the earlier of two equal scores wins. The array size must equal the
// number of rows: extra rows do not compile, and missing ones leave entries with null text that
// the scoring would read. The two numbers are brightness, then density.
constexpr std::array<MelodicPresetEntry, 38> kMelodicPresets { {
    { "pno-rhodes", "ep", "rnb|boombap|hiphop|soul", "bed|lead", 0.42f, 0.55f },
    { "mel-rhodes", "ep", "rnb|boombap|hiphop|soul", "lead|bed", 0.44f, 0.5f },
    { "pno-grand", "piano", "pop|rnb|gospel|hiphop|boombap", "lead|bed", 0.54f, 0.55f },
    { "mel-pluck", "pluck", "trap|drill|hiphop|phonk", "lead", 0.6f, 0.4f },
    { "mel-bell", "bell", "amapiano|afrobeats|pop|rnb|house", "lead|arp", 0.7f, 0.35f },
    { "pad-dark", "pad", "trap|drill|hiphop|phonk", "bed|texture", 0.3f, 0.25f },
    { "gtr-nylon", "guitar", "country|folk|americana|rnb", "lead|bed", 0.5f, 0.5f },
    { "808-long", "808", "trap|drill|phonk", "808", 0.2f, 0.3f },
    { "keys-dark-uk", "keys", "ukdrill|drill|trap|hiphop", "lead|bed", 0.28f, 0.28f },
    { "keys-soft-dusk", "keys", "hiphop|rnb|boombap|ukdrill", "lead|bed", 0.36f, 0.4f },
    { "ep-velvet", "ep", "rnb|boombap|hiphop|soul", "bed|lead", 0.38f, 0.55f },
    { "ep-warm-glow", "ep", "rnb|boombap|gospel|hiphop", "bed|lead", 0.46f, 0.52f },
    { "bell-drill", "bell", "drill|ukdrill|trap", "lead|counter", 0.48f, 0.3f },
    { "bell-glass", "bell", "trap|ukdrill|hiphop|pop", "lead|arp", 0.78f, 0.28f },
    { "pluck-trap-crystal", "pluck", "trap|phonk|jersey", "lead", 0.74f, 0.35f },
    { "pluck-dark-mute", "pluck", "hiphop|drill|ukdrill|trap", "lead|counter", 0.32f, 0.3f },
    { "pluck-warm-silk", "pluck", "rnb|hiphop|boombap|pop", "lead|counter", 0.48f, 0.42f },
    { "keys-atm", "keys", "ukdrill|trap|hiphop|rnb", "texture|bed", 0.34f, 0.25f },
    { "pad-cold-air", "pad", "ukdrill|trap|drill", "bed|texture", 0.42f, 0.2f },
    { "pad-warm-bloom", "pad", "rnb|hiphop|boombap|pop", "bed", 0.48f, 0.35f },
    { "texture-grain", "texture", "ukdrill|hiphop|drill|trap", "texture", 0.3f, 0.22f },
    { "gtr-clean-rnb", "guitar", "rnb|pop|hiphop", "bed|lead", 0.52f, 0.45f },
    { "gtr-ambient-wash", "guitar", "rnb|hiphop|ukdrill|ambient", "texture|bed", 0.38f, 0.25f },
    { "str-dark-low", "strings", "ukdrill|trap|drill|hiphop", "bed|texture", 0.3f, 0.22f },
    { "choir-soft-air", "choir", "rnb|hiphop|gospel|trap", "texture|bed", 0.4f, 0.28f },
    { "keys-chop", "sample", "boombap|hiphop", "lead|arp", 0.42f, 0.48f },
    { "mallet-soft", "mallet", "trap|drill|ukdrill|hiphop", "counter|lead", 0.55f, 0.32f },
    { "perc-melodic", "perc", "trap|afrobeats|hiphop|ukdrill", "counter|arp", 0.5f, 0.3f },
    { "bass-808-growl", "808", "trap|drill|ukdrill|phonk", "808", 0.28f, 0.28f },
    { "bell-trap-chime", "bell", "trap|phonk", "lead", 0.62f, 0.32f },
    { "pluck-trap-wire", "pluck", "trap|phonk", "lead", 0.58f, 0.34f },
    { "pad-trap-haze", "pad", "trap|phonk|hiphop", "bed|texture", 0.36f, 0.22f },
    { "keys-drill-ice", "keys", "ukdrill|drill", "lead|bed", 0.24f, 0.26f },
    { "mallet-drill-cold", "mallet", "ukdrill|drill|trap", "lead|counter", 0.42f, 0.28f },
    { "texture-drill-fog", "texture", "ukdrill|drill", "texture", 0.26f, 0.2f },
    { "ep-rnb-silk", "ep", "rnb|soul|gospel", "bed|lead", 0.44f, 0.55f },
    { "organ-rnb-swell", "organ", "rnb|gospel|soul", "bed|texture", 0.4f, 0.35f },
    { "pad-rnb-velvet", "pad", "rnb|soul|pop", "bed", 0.48f, 0.36f },
} };

/** The categories that a family word matches besides its own spelling. */
struct FamilyMatchRow
{
    const char* word;
    std::array<const char*, 3> categories;
};

// The matches run one way and do not chain: "keys" accepts the category "piano", but "piano"
// accepts only itself, and "ambient" reaches "pad" without also gaining pad's "choir". Null
// entries are padding.
constexpr FamilyMatchRow kFamilyMatches[] {
    { "keys", { "keys", "piano", "ep" } },      { "bell", { "bell", "mallet", nullptr } },
    { "pad", { "pad", "texture", "choir" } },   { "texture", { "texture", "pad", "choir" } },
    { "ambient", { "pad", "texture", "guitar" } }, { "sample", { "sample", "keys", nullptr } },
    { "mallet", { "mallet", "perc", "bell" } }, { "lead", { "pluck", "bell", "keys" } },
};

/** Presets a genre leans to, with their bonus. */
struct GenrePreference
{
    std::array<const char*, 2> genres;
    int bonus;
    std::array<const char*, 3> ids;
};

// These genres are compared as whole words, unlike the substring test on the catalogue rows. A
// bonus cannot bring in a preset whose row fails the genre filter.
constexpr GenrePreference kGenrePreferences[] {
    { { "ukdrill", "drill" }, 35, { "keys-dark-uk", "bell-drill", "pad-cold-air" } },
    { { "trap", nullptr }, 28, { "pluck-trap-crystal", "bell-glass", "mallet-soft" } },
    { { "rnb", nullptr }, 30, { "ep-velvet", "ep-warm-glow", "gtr-clean-rnb" } },
    { { "boombap", nullptr }, 28, { "keys-chop", "ep-velvet", nullptr } },
};

constexpr int kGenreHitScore = 40;
constexpr int kGenreNeighbourScore = 10;
constexpr int kRoleScore = 25;
constexpr int kFamilyMatchScore = 40;
// A miss costs points instead of excluding the row. The gap between a family match and a miss is
// 48, more than the role score and a perfect density fit together (25 + 20).
constexpr int kFamilyMissScore = -8;
constexpr float kDensityFitScale = 20.0f;
constexpr int kInUsePenalty = -80;
constexpr int kBrightLeadPenalty = -45;
constexpr int kDarkSupportBonus = 18;
constexpr int kBrightBellPenalty = -20;
constexpr int kSeedOffsetModulus = 9;

// The returned word is searched for in a row's roles text, so it must be spelled as the catalogue
// spells it. Roles without a case of their own count as "lead".
const char* roleWord(LayerRole role)
{
    switch (role)
    {
        case Bed:
        case ChordBed: return "bed";
        case CounterMelody:
        case Accent: return "counter";
        case Texture: return "texture";
        case Bass: return "808";
        default: return "lead";
    }
}

bool familyMatches(const juce::String& word, const juce::String& category)
{
    if (word == category)
        return true;
    for (const auto& row : kFamilyMatches)
        if (word == row.word)
            for (const char* c : row.categories)
                if (c != nullptr && category == c)
                    return true;
    return false;
}

bool isBrightLead(const MelodicPresetEntry& e) { return e.brightness > 0.65f && juce::String(e.roles).contains("lead"); }

int genrePreferenceBonus(const juce::String& genre, const juce::String& id)
{
    for (const auto& preference : kGenrePreferences)
    {
        const bool genreHit = std::any_of(preference.genres.begin(), preference.genres.end(),
                                          [&](const char* g) { return g != nullptr && genre == g; });
        if (!genreHit)
            continue;
        for (const char* preferred : preference.ids)
            if (preferred != nullptr && id == preferred)
                return preference.bonus;
    }
    return 0;
}
} // namespace

juce::String pickMelodicPreset(const juce::String& genreText, LayerRole role, const juce::String& familyText, int seed,
                               const juce::StringArray& usedIds, int usedCount, float density)
{
    const juce::String genre = genreText.toLowerCase();
    const juce::String family = familyText.toLowerCase();
    const juce::String roleText = roleWord(role);

    // Clamping to the list's size allows a usedCount larger than the list, and a count of zero or
    // less leaves nothing in use.
    juce::StringArray inUse;
    for (int i = 0; i < std::min(usedCount, usedIds.size()); ++i)
        inUse.add(usedIds[i]);

    // These flags must be complete before scoring starts, since a preset in use may stand later in
    // the catalogue than a row it affects. Used ids that are not in the catalogue set neither
    // flag.
    bool brightLeadInUse = false;
    bool darkKeysInUse = false;
    for (const auto& entry : kMelodicPresets)
    {
        if (!inUse.contains(entry.id, false))
            continue;
        brightLeadInUse = brightLeadInUse || isBrightLead(entry);
        darkKeysInUse = darkKeysInUse || (juce::String(entry.category).contains("keys") && entry.brightness < 0.4f);
    }

    int bestScore = -99999;
    const MelodicPresetEntry* best = nullptr;
    for (const auto& entry : kMelodicPresets)
    {
        const juce::String genres(entry.genres);
        const juce::String id(entry.id);
        const juce::String category(entry.category);
        // This is a substring test, so "drill" is also found inside "ukdrill" and earns the full
        // 40 there. The reverse does not hold: for "ukdrill", a row listing only "drill", such as
        // "808-long", counts as a neighbour and earns 10.
        const bool genreHit = genres.contains(genre);
        const bool neighbour
            = (genre == "ukdrill" && genres.contains("drill")) || (genre == "drill" && genres.contains("ukdrill"));
        if (!genreHit && !neighbour)
            continue;

        // Example: "ukdrill", Lead, family "keys", density 0.28, seed 0 and nothing in use.
        // "keys-dark-uk" gets 40 genre + 25 role + 40 family + 20 density + 35 preference + 1 seed
        // offset = 161. "keys-drill-ice" gets no preference and 19 for density, so it ends at 125.
        int score = genreHit ? kGenreHitScore : kGenreNeighbourScore;
        if (juce::String(entry.roles).contains(roleText))
            score += kRoleScore;
        // An empty family skips this step for every row, so it neither rewards nor penalises.
        if (family.isNotEmpty())
            score += familyMatches(family, category) ? kFamilyMatchScore : kFamilyMissScore;
        // The cast drops the fraction: a row density of 0.5 against a wanted 0.25 gives 0.75 * 20
        // = 15.
        score += static_cast<int>((1.0f - std::abs(entry.density - density)) * kDensityFitScale);
        // A preset in use can still be returned if it stays ahead after losing 80. In the example
        // above, "keys-dark-uk" would drop to 81 and "keys-drill-ice" would pass it.
        if (inUse.contains(id, false))
            score += kInUsePenalty;
        // Once a bright lead is playing, a second one loses 45 while a dark pad, texture or keys
        // row gains 18, which moves the two 63 points apart.
        if (brightLeadInUse)
        {
            if (isBrightLead(entry))
                score += kBrightLeadPenalty;
            else if ((category == "pad" || category == "texture" || category == "keys") && entry.brightness < 0.45f)
                score += kDarkSupportBonus;
        }
        // The comparison is strict, so "mel-bell" at exactly 0.7 is spared while "bell-glass" at
        // 0.78 pays. This adds to the bright lead penalty when both flags are set.
        if (darkKeysInUse && category == "bell" && entry.brightness > 0.7f)
            score += kBrightBellPenalty;
        score += genrePreferenceBonus(genre, id);
        // Unsigned arithmetic lets a large or negative seed wrap and keeps the offset within 0 to
        // 8. With seed 5, "b" gives (98 * 17 + 5) % 9 = 6 and "p" gives 1. Only the first
        // character counts, so the seed cannot reorder ids that start with the same letter.
        const uint32_t firstChar = static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(entry.id[0])));
        const uint32_t offsetBase = firstChar * 17u + static_cast<uint32_t>(seed);
        score += static_cast<int>(offsetBase % kSeedOffsetModulus);

        if (score > bestScore)
        {
            bestScore = score;
            best = &entry;
        }
    }
    return best != nullptr ? juce::String(best->id) : juce::String();
}
