/*
 * Fills a parsed style with its drum kit, 808, bass and melodic sounds, drawing on the style's
 * family, tag and seed. General choices for the family come first. Then a style with a tag gets a
 * fixed lead and companion pair that also replaces the bass and, for trap-rooted tags, the 808;
 * styles without a tag, and the country, folk and americana families, go to the part assignment
 * instead. Because later steps overwrite earlier ones, their order matters. Choices made here use
 * seed arithmetic rather than a random generator, so they can be repeated.
 */
#include "sounds/song-sound-plan.h"

#include "genres/composition-records.h"
#include "song/parsed-style.h"
#include "sounds/kit-styles.h"
#include "sounds/melodic-layer-planning.h"
#include "sounds/melodic-part-assignment.h"
#include "sounds/preset-catalogue.h"
#include "sounds/preset-choice.h"

#include <array>
#include <vector>

namespace
{
bool isOneOf(const juce::String& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text == word)
            return true;
    return false;
}

constexpr uint32_t kHashScale = 0x9E3779B1u;
constexpr uint32_t kHashOffset = 0x9E3779B9u;

// Some families always want the retro kit, house and rock want it on even seeds, and the rest
// never do.
bool prefersRetroKit(const juce::String& family, uint32_t seed)
{
    if (isOneOf(family, { "boombap", "lofi", "funk", "jazz", "gospel" }))
        return true;
    if ((seed & 1u) != 0)
        return false;
    return isOneOf(family, { "house", "rock" });
}

// Returns a reference into the kit table, which must not be empty. An empty family admits every
// row, and a family that matches nothing gets the first row.
const KitStyle& chooseKitStyle(const juce::String& family, uint32_t seed)
{
    std::vector<const KitStyle*> candidates;
    for (const auto& row : kitStyles())
        if (family.isEmpty() || juce::String(row.genres).containsIgnoreCase(family))
            candidates.push_back(&row);
    if (candidates.empty())
        return kitStyles().front();

    // With no Retro row among the candidates, control falls through to the seeded pick below.
    if (prefersRetroKit(family, seed))
        for (const KitStyle* row : candidates)
            if (juce::String(row->era).equalsIgnoreCase("Retro"))
                return *row;

    // Unsigned arithmetic wraps, so large seeds are fine. Seed 0 with five candidates gives
    // 0x9E3779B9 % 5 = 4, the last one.
    const uint32_t index = (seed * kHashScale + kHashOffset) % static_cast<uint32_t>(candidates.size());
    return *candidates[index];
}

constexpr const char* kShort808 = "808-short";
// Different offsets give the 808 and the bass different seeds, so the two choices do not simply
// move in step.
constexpr uint32_t kEight08SeedOffset = 11;
constexpr uint32_t kBassSeedOffset = 23;

void setEight08(ParsedStyle& style, const InstSpec& record)
{
    style.eight08PatchId = record.id;
    style.eight08PatchName = record.displayName;
}

void setBass(ParsedStyle& style, const InstSpec& record)
{
    style.bassPatchId = record.id;
    style.bassPatchName = record.displayName;
}

/** The seed mixer that picks a tag's lead from its list. */
uint32_t tagHash(uint32_t seed, uint32_t key)
{
    uint32_t x = seed ^ key;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    return x;
}

constexpr std::array<const char*, 7> kTrapTagLeads { "keys-dark-uk",     "ref-velvet-ep",     "ref-silk-bell", "ref-trap-pluck",
                                                     "ref-trap-strings", "trap-muted-mallet", "trap-air-reed" };
constexpr std::array<const char*, 8> kStreetTagLeads { "pno-grand",      "ref-velvet-ep",    "ref-clean-guitar",  "ref-silk-bell",
                                                       "ref-trap-pluck", "ref-trap-strings", "trap-muted-mallet", "keys-dark-uk" };
constexpr uint32_t kTrapLeadKey = 0x74A93C21u;
constexpr uint32_t kStreetLeadKey = 0x4C31A9E7u;

// What a style tag asks for, as preset ids and gains. The ids are looked up later in planTagParts,
// which dereferences the result, so each must exist in the catalogue.
struct TagSound
{
    juce::String leadId;
    juce::String companionId;
    const char* bassId;
    float leadGain;
    float companionGain;
    /** The trap-rooted tags: short 808 and quieter reference leads. */
    bool trapRooted;
};

struct TagRow
{
    const char* tag;
    const char* oddLead;
    const char* evenLead;
    const char* companion;
    const char* bass;
};

// The tags whose lead only follows the seed's parity; any other tag takes the last row.
constexpr std::array<TagRow, 6> kParityTags { {
    { "night", "ref-velvet-ep", "ref-dusk-lead", "ref-warm-pad", "ref-sub-bass" },
    { "retro", "ref-neon-keys", "ref-neon-lead", "ref-warm-pad", "ref-pulse-bass" },
    { "synth", "ref-neon-lead", "ref-silk-bell", "ref-air-pad", "ref-pulse-bass" },
    { "silk", "ref-clean-guitar", "ref-velvet-ep", "ref-warm-pad", "ref-sub-bass" },
    { "acoustic", "gtr-nylon", "pno-grand", "ref-velvet-ep", "ref-pulse-bass" },
    { "", "ref-clean-guitar", "ref-silk-bell", "ref-velvet-ep", "ref-pulse-bass" },
} };
constexpr float kTagLeadGain = 0.76f;
constexpr float kTagCompanionGain = 0.34f;

TagSound tagSound(const juce::String& tag, uint32_t seed)
{
    // The hyphen is part of the test: a plain "trap" tag is not caught here and ends up on the
    // last parity row.
    if (tag.startsWith("trap-"))
    {
        const juce::String lead = kTrapTagLeads[tagHash(seed, kTrapLeadKey) % kTrapTagLeads.size()];
        // The strings lead takes the electric piano id as companion; other trap leads take the
        // ensemble.
        const juce::String companion = lead == "ref-trap-strings" ? "ref-velvet-ep" : "trap-shadow-ensemble";
        return { lead, companion, "ref-pulse-bass", 0.68f, 0.16f, true };
    }
    if (tag == "street")
        return { kStreetTagLeads[tagHash(seed, kStreetLeadKey) & 7u], "ref-warm-pad", "ref-pulse-bass", 0.72f, 0.32f, true };

    // Starting from the last row makes it the fallback, so it has to stay last in the table.
    const TagRow* row = &kParityTags.back();
    for (const auto& candidate : kParityTags)
        if (tag == candidate.tag)
        {
            row = &candidate;
            break;
        }
    const bool odd = (seed & 1u) != 0;
    // For "night", seed 7 leads with ref-velvet-ep and seed 8 with ref-dusk-lead.
    return { odd ? row->oddLead : row->evenLead, row->companion, row->bass, kTagLeadGain, kTagCompanionGain, false };
}

// Reference sounds are mixed hotter than the trap presets, so they sit lower under a trap tag.
constexpr float kTrapRootedStringsGain = 0.48f;
constexpr float kTrapRootedReferenceGain = 0.58f;

PatternPart tagPart(const InstSpec& record, const juce::String& role, const char* layerRole, float gain)
{
    PatternPart part;
    part.instId = record.id;
    part.name = record.displayName;
    part.role = role;
    part.layerRole = layerRole;
    part.gain = gain;
    part.colour = partColourForRole(role);
    return part;
}

// Replaces the melodic parts with one lead and one companion. The lead goes in first, the position
// that placeResponseNotes treats as the lead.
void planTagParts(ParsedStyle& style)
{
    TagSound sound = tagSound(style.styleTag, style.seed);
    if (sound.trapRooted)
    {
        // Must run before the lead part is built, which copies the gain. Under "street",
        // ref-silk-bell drops from 0.72 to 0.58 and ref-trap-strings to 0.48, while pno-grand
        // keeps 0.72.
        if (sound.leadId.startsWith("ref-"))
            sound.leadGain = sound.leadId == "ref-trap-strings" ? kTrapRootedStringsGain : kTrapRootedReferenceGain;
        setEight08(style, *findPresetRecord(kShort808));
    }
    setBass(style, *findPresetRecord(sound.bassId));

    const InstSpec& lead = *findPresetRecord(sound.leadId);
    const InstSpec& companion = *findPresetRecord(sound.companionId);
    style.melodicParts.clear();
    style.melodicParts.push_back(tagPart(lead, "lead", "Lead", sound.leadGain));
    // The companion's role is its catalogue category, so its colour follows from the preset and
    // not from the tag.
    style.melodicParts.push_back(tagPart(companion, companion.category, "ChordBed", sound.companionGain));
    style.melodyPatchId = lead.id;
    style.melodyPatchName = lead.displayName;
    style.soundSummary = juce::String(lead.displayName) + " + " + companion.displayName;
}
} // namespace

void planSongPresets(ParsedStyle& style, CompositionRecords& records)
{
    planSongPresets(style, genreLayerPlanning(records), records);
}

// Sets the family defaults, then hands over to one of the two part planners. The short 808 rule
// below can reach just hiphop and ukhiphop, the families that use an 808 but are not on its
// exception list.
void planSongPresets(ParsedStyle& style, const MelodicLayerPlanning& planning, CompositionRecords& records)
{
    const juce::String family = style.family;
    const uint32_t seed = style.seed;

    style.uses808 = isOneOf(family, { "trap", "drill", "hiphop", "phonk", "ukdrill", "ukhiphop" });

    const KitStyle& kit = chooseKitStyle(family, seed);
    style.kitId = kit.id;
    style.kitName = kit.name;
    style.kitEra = kit.era;

    setEight08(style, *presetForRole(family, "808", static_cast<int>(seed + kEight08SeedOffset), false, records.listening));
    // Outside the 808-led genres an 808 song keeps its low end short and out of the bass's way.
    if (style.uses808 && !isOneOf(family, { "trap", "drill", "phonk", "ukdrill" }) && !style.eight08PatchId.contains("short"))
        setEight08(style, *findPresetRecord(kShort808));

    setBass(style, *presetForRole(family, "bass", static_cast<int>(seed + kBassSeedOffset), false, records.listening));

    // These three families ignore the style tag, so their bass and 808 from above are not replaced
    // by planTagParts.
    if (style.styleTag.isEmpty() || isOneOf(family, { "country", "folk", "americana" }))
        assignSongParts(style, planning, records);
    else
        planTagParts(style);
}
