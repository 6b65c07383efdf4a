/*
 * An articulation is built in layers: the family's base row, then overrides for the genre, then
 * scaling for the role, and last the trap and boombap limits. The order matters, because overrides
 * replace values while the later steps multiply or bound whatever they find. articulationFor only
 * chooses the family, by the first rule that holds, and leaves the rest to makeFamilyArticulation.
 * The velocity functions read the finished numbers and advance the caller's generator, so the
 * number and order of calls affect every later draw from that state.
 */
#include "genres/instrument-families.h"

#include "common/rounding.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indexed by LayerRole value, so the order must follow that enum.
constexpr std::array<const char*, 7> kRoleNames { "Lead", "Bed", "CounterMelody", "ChordBed", "Texture", "Bass", "Accent" };
// Indexed by InstrumentFamily value, with "Generic" last at index 9, where familyIndex sends
// unknown values.
constexpr std::array<const char*, 10> kFamilyNames { "PianoKeys", "RhodesEp",  "Guitar",  "BellsMallets", "Pluck",
                                                     "Pads",      "SynthLead", "Eight08", "Strings",      "Generic" };

/** One family's values; the bed columns apply to Bed, ChordBed and Texture layers. */
struct FamilyRow
{
    // One velocity factor for each beat 0 to 3; the caller's scale multiplies it later.
    std::array<float, 4> accent;
    // Added to the beat's factor only when the note is accented.
    float accentBonus;
    float sustain;
    // The bed columns differ from the plain ones only in the PianoKeys row: 0.95 against 0.85
    // here, and 0.45 against 0.25 for the rake.
    float bedSustain;
    float legato;
    float humanize;
    float rake;
    float bedRake;
    float chopAffinity;
    bool allowExtensions;
    int humanizeTicks;
};

// Rows stand in InstrumentFamily order, because familyIndex is used directly as the position.
constexpr std::array<FamilyRow, 10> kFamilyRows { {
    { { 1.0f, 0.82f, 1.08f, 0.9f }, 0.1f, 0.85f, 0.95f, 0.4f, 0.22f, 0.25f, 0.45f, 0.12f, false, 4 },   // PianoKeys
    { { 0.95f, 0.88f, 1.02f, 0.9f }, 0.06f, 1.05f, 1.05f, 0.62f, 0.28f, 0.35f, 0.35f, 0.08f, true, 5 }, // RhodesEp
    { { 1.08f, 0.9f, 1.1f, 0.92f }, 0.14f, 1.15f, 1.15f, 0.45f, 0.22f, 0.9f, 0.9f, 0.0f, false, 6 },    // Guitar
    { { 1.0f, 0.75f, 0.95f, 0.7f }, 0.18f, 0.55f, 0.55f, 0.15f, 0.12f, 0.0f, 0.0f, 0.22f, false, 3 },   // BellsMallets
    { { 1.05f, 0.8f, 1.0f, 0.78f }, 0.15f, 0.45f, 0.45f, 0.12f, 0.14f, 0.0f, 0.0f, 0.18f, false, 3 },   // Pluck
    { { 0.92f, 0.9f, 0.98f, 0.88f }, 0.04f, 1.35f, 1.35f, 0.85f, 0.08f, 0.0f, 0.0f, 0.0f, false, 2 },   // Pads
    { { 1.0f, 0.85f, 1.06f, 0.88f }, 0.12f, 0.8f, 0.8f, 0.4f, 0.16f, 0.0f, 0.0f, 0.0f, false, 4 },      // SynthLead
    { { 1.0f, 0.92f, 0.98f, 0.9f }, 0.08f, 0.55f, 0.55f, 0.2f, 0.06f, 0.0f, 0.0f, 0.0f, false, 1 },     // Eight08
    { { 0.9f, 0.88f, 1.0f, 0.92f }, 0.05f, 1.25f, 1.25f, 0.8f, 0.1f, 0.0f, 0.0f, 0.0f, false, 3 },      // Strings
    { { 1.0f, 0.88f, 1.05f, 0.92f }, 0.12f, 1.0f, 1.0f, 0.35f, 0.2f, 0.0f, 0.0f, 0.0f, false, 4 },      // Generic
} };

// Takes the place of the family's own accents for Texture layers; on each beat it is lower than
// the value of every family row.
constexpr std::array<float, 4> kTextureAccent { 0.72f, 0.7f, 0.78f, 0.68f };

bool isBedRole(LayerRole role) { return role == Bed || role == ChordBed || role == Texture; }

int familyIndex(InstrumentFamily family)
{
    const int value = static_cast<int>(family);
    // Generic itself, negative numbers and anything above 8 all end at 9, so the result is a valid
    // index into both ten-entry family tables.
    return value >= 0 && value <= 8 ? value : 9;
}

/** The genre's changes to a family's row. */
void applyGenreAdjustments(FamilyArticulation& a, int family, const juce::String& genre)
{
    // The comparisons are exact, so the genre must already be lower-cased.
    const bool drill = genre == "ukdrill" || genre == "drill";
    switch (family)
    {
        case PianoKeys:
            if (genre == "rnb")
            {
                a.legato = 0.55f;
                a.allowExtensions = true;
            }
            else if (genre == "hiphop")
                a.allowExtensions = true;
            else if (genre == "boombap")
                a.chopAffinity = 0.35f;
            else if (drill)
            {
                // These values also replace what came from the bed columns: a ChordBed piano falls
                // from 0.95 to 0.7 sustain and from 0.45 to 0.12 rake.
                a.sustain = 0.7f;
                a.legato = 0.28f;
                a.humanize = 0.14f;
                a.rake = 0.12f;
                a.allowExtensions = false;
            }
            break;
        case RhodesEp:
            if (genre == "rnb")
            {
                a.legato = 0.72f;
                a.rake = 0.48f;
            }
            break;
        case Guitar:
            if (genre == "country")
            {
                a.humanize = 0.35f;
                a.rake = 1.35f;
                a.humanizeTicks = 8;
            }
            break;
        case BellsMallets:
            if (drill)
            {
                a.accentBonus = 0.22f;
                a.sustain = 0.48f;
                a.chopAffinity = 0.08f;
            }
            else if (genre == "trap")
            {
                a.sustain = 0.42f;
                a.chopAffinity = 0.3f;
            }
            break;
        case Pluck:
            if (genre == "trap")
                a.chopAffinity = 0.4f;
            else if (drill)
            {
                a.sustain = 0.38f;
                a.chopAffinity = 0.1f;
            }
            break;
        case Pads:
            if (genre == "rnb")
                a.allowExtensions = true;
            break;
        case Eight08:
            if (genre == "trap")
            {
                // Raises the row's 0.55. In a bed role the trap cap at the end of
                // makeFamilyArticulation brings it down again to 0.85.
                a.sustain = 1.4f;
                a.legato = 0.7f;
            }
            break;
        case Strings:
            if (genre == "rnb" || genre == "hiphop")
                a.allowExtensions = true;
            break;
        default:
            break;
    }
}

/** One rule of articulationFor: a voice kind (-1 = none), exact role names, id substrings. */
struct FamilyRule
{
    InstrumentFamily family;
    int voiceKind;
    // Compared with the role name exactly as the caller gave it, case included.
    std::array<const char*, 2> roleNames;
    std::array<const char*, 5> idWords;
};

// The first rule that holds wins, whichever of its three tests fired. A part with role "ep" and
// voice kind 10 is therefore RhodesEp, not Guitar, and an id with "keys-atm" reaches Pads before
// the PianoKeys words are tried. Moving a row changes such parts.
constexpr std::array<FamilyRule, 9> kFamilyRules { {
    { Eight08, -1, { "808", nullptr }, { "808", nullptr, nullptr, nullptr, nullptr } },
    { RhodesEp, -1, { "ep", nullptr }, { "rhodes", "ep-velvet", "ep-warm", nullptr, nullptr } },
    { Guitar, 10, { "guitar", nullptr }, { "gtr", nullptr, nullptr, nullptr, nullptr } },
    { BellsMallets, 7, { "bells", nullptr }, { "bell", "mallet", "perc-melodic", nullptr, nullptr } },
    { Pluck, 6, { "arp", nullptr }, { "pluck", nullptr, nullptr, nullptr, nullptr } },
    { Pads, 9, { "pad", nullptr }, { "pad", "air", "texture", "choir", "keys-atm" } },
    { Strings, 11, { "strings", nullptr }, { "str-dark", nullptr, nullptr, nullptr, nullptr } },
    { PianoKeys, 12, { "piano", nullptr }, { "pno", "keys-dark", "keys-soft", "keys-chop", nullptr } },
    { SynthLead, -1, { "lead", "counter" }, { nullptr, nullptr, nullptr, nullptr, nullptr } },
} };

bool ruleHolds(const FamilyRule& rule, const juce::String& roleName, const juce::String& id, int voiceKind)
{
    // The first half keeps a caller's voice kind of -1 from matching the rules that use -1 for
    // "none".
    if (rule.voiceKind >= 0 && voiceKind == rule.voiceKind)
        return true;
    for (const char* name : rule.roleNames)
        if (name != nullptr && roleName == name)
            return true;
    // Unused slots are null and must be skipped before the comparison.
    for (const char* word : rule.idWords)
        if (word != nullptr && id.contains(word))
            return true;
    return false;
}
} // namespace

juce::String layerRoleName(int role)
{
    return role >= 0 && role < static_cast<int>(kRoleNames.size()) ? kRoleNames[static_cast<size_t>(role)] : kRoleNames[0];
}

juce::String instrumentFamilyName(int family)
{
    // The enum has int as its fixed underlying type, so casting any int is well defined and
    // familyIndex can sort out the range.
    return kFamilyNames[static_cast<size_t>(familyIndex(static_cast<InstrumentFamily>(family)))];
}

FamilyArticulation makeFamilyArticulation(InstrumentFamily family, const juce::String& genreText, LayerRole role)
{
    const juce::String genre = genreText.toLowerCase();
    const int index = familyIndex(family);
    const FamilyRow& row = kFamilyRows[static_cast<size_t>(index)];
    const bool bed = isBedRole(role);

    FamilyArticulation a;
    // The value is stored as passed, even when it is out of range and the name and numbers come
    // from the Generic row.
    a.family = family;
    a.name = kFamilyNames[static_cast<size_t>(index)];
    a.accent = row.accent;
    a.accentBonus = row.accentBonus;
    a.sustain = bed ? row.bedSustain : row.sustain;
    a.legato = row.legato;
    a.humanize = row.humanize;
    a.rake = bed ? row.bedRake : row.rake;
    a.chopAffinity = row.chopAffinity;
    a.allowExtensions = row.allowExtensions;
    a.humanizeTicks = row.humanizeTicks;
    // Must come before the role changes, which scale its results: an rnb piano gets legato 0.55
    // here, and an Accent role then makes it 0.22.
    applyGenreAdjustments(a, index, genre);

    if (role == CounterMelody)
    {
        a.sustain *= 0.85f;
        a.humanize = std::min(a.humanize + 0.05f, 1.0f);
    }
    else if (role == Accent)
    {
        // Accent notes get louder and much shorter. Drill bells go from bonus 0.22 to 0.32 and
        // from sustain 0.48 to 0.264.
        a.accentBonus += 0.1f;
        a.sustain *= 0.55f;
        a.legato *= 0.4f;
    }
    else if (role == Texture)
    {
        a.accent = kTextureAccent;
        a.accentBonus *= 0.5f;
        a.sustain *= 1.15f;
    }

    // Applied after the role scaling so that the Texture factor cannot exceed the cap: a trap pad
    // texture reaches 1.35 * 1.15 = 1.5525 and is cut to 0.85.
    if (genre == "trap" && bed)
        a.sustain = std::min(a.sustain, 0.85f);
    if (genre == "boombap")
    {
        // A floor, not a fixed value: the boombap piano keeps its 0.35, while pads rise from 0 to
        // 0.28.
        a.chopAffinity = std::max(a.chopAffinity, 0.28f);
        a.sustain *= 0.85f;
    }
    return a;
}

FamilyArticulation articulationFor(const juce::String& roleName, const juce::String& instrumentId, int voiceKind,
                                   const juce::String& genre, LayerRole role)
{
    const juce::String id = instrumentId.toLowerCase();
    // Stays Generic when no rule holds.
    InstrumentFamily family = Generic;
    for (const auto& rule : kFamilyRules)
    {
        if (ruleHolds(rule, roleName, id, voiceKind))
        {
            family = rule.family;
            break;
        }
    }
    return makeFamilyArticulation(family, genre, role);
}

int rawAccentVelocity(const FamilyArticulation& articulation, int beat, int scale, bool accented, uint64_t& rngState)
{
    // Beats outside the bar's four entries use the nearest one, so the array access stays in
    // range.
    const size_t i = static_cast<size_t>(std::clamp(beat, 0, 3));
    const float f = articulation.accent[i] + (accented ? articulation.accentBonus : 0.0f);
    const float u = rng::unitFloat(rngState);
    // The random part shifts the factor by 0.04 for each whole unit of u, centred on 0.5: accent
    // 1.0, scale 100, no bonus and u = 0.75 give about 101. The fused multiply-add rounds once, so
    // rewriting it as separate operations could change the last bit and with it the rounded
    // velocity.
    const float v = std::fma(u - 0.5f, 0.04f, f) * static_cast<float>(scale);
    return rounding::toIntHalfEven(v);
}

int accentVelocity(const FamilyArticulation& articulation, int beat, int scale, bool accented, uint64_t& rngState)
{
    // Factor 1.12 at scale 110 would give 123 and is held at 120. The floor of 1 matters because a
    // MIDI note-on with velocity 0 means note-off.
    return std::clamp(rawAccentVelocity(articulation, beat, scale, accented, rngState), 1, 120);
}
