/*
 * Chooses the melodic parts of a song and writes them, with the lead's patch and a sound summary,
 * into the style. Performer genres other than country take their layers from the planning; all
 * others draw role words and find a preset for each. Both paths build parts through makePart,
 * track the preset ids already used, and make a second, differently seeded pick when the first is
 * taken. The role path consumes its random numbers in a fixed order, so an added or removed draw
 * changes the later roles of existing seeds.
 */
#include "sounds/melodic-part-assignment.h"

#include "genres/composition-records.h"
#include "genres/genre-vocabulary.h"
#include "genres/instrument-family-words.h"
#include "genres/style-profile-id.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"
#include "sounds/melodic-layer-planning.h"
#include "sounds/preset-catalogue.h"
#include "sounds/preset-choice.h"

#include <algorithm>
#include <array>

namespace
{
// Indexed by role number, in the order MelodicLayerSlot documents. An unknown number is named
// Lead.
constexpr std::array<const char*, 7> kLayerRoleNames { "Lead", "Bed", "CounterMelody", "ChordBed", "Texture", "Bass", "Accent" };

juce::String layerRoleName(int roleNumber)
{
    const bool known = roleNumber >= 0 && roleNumber < static_cast<int>(kLayerRoleNames.size());
    return kLayerRoleNames[static_cast<size_t>(known ? roleNumber : 0)];
}

// The lead sits a little above the catalogue's lead level; beds and strings sit back.
constexpr float kLeadLift = 0.04f;
constexpr float kSustainedFactor = 0.9f;

struct FamilyMix
{
    const char* family;
    float factor;
};

// Performer genres keep their supporting parts under the lead; hip-hop's dark pocket most.
constexpr std::array<FamilyMix, 4> kSupportingMix { {
    { "hiphop", 0.78f },
    { "boombap", 0.72f },
    { "trap", 0.82f },
    { "rnb", 0.88f },
} };
constexpr float kDarkPocketHipHopMix = 0.7f;

// The lead gets a fixed level, capped at 1, and ignores the genre mix. Other parts start from the
// preset's category, while the role decides the sustained cut, so an rnb pad ends at 0.9 * 0.88 =
// 0.792 of its category level.
float partGain(const juce::String& role, const InstSpec& record, const ParsedStyle& style)
{
    if (role == "lead")
        return std::min(partGainForRole("lead") + kLeadLift, 1.0f);

    float gain = partGainForRole(record.category);
    if (role == "pad" || role == "strings")
        gain *= kSustainedFactor;
    // Replaces the ordinary hiphop factor of 0.78; the two are not multiplied.
    if (style.family == "hiphop" && style.darkPocket)
        return gain * kDarkPocketHipHopMix;
    for (const auto& mix : kSupportingMix)
        if (style.family == mix.family)
            return gain * mix.factor;
    return gain;
}

// Fills only what both paths share. Layer role, family, density and register shift are left to the
// callers.
PatternPart makePart(const InstSpec& record, const juce::String& role, const ParsedStyle& style)
{
    PatternPart part;
    part.instId = record.id;
    part.name = record.displayName;
    part.role = role;
    part.gain = partGain(role, record, style);
    part.colour = partColourForRole(role);
    return part;
}

// Works in unsigned arithmetic, where large seeds wrap in a defined way. For index 2 the first
// pick uses seed + 38 + 41 and the repick seed + 62 + 91, so the two attempts differ.
int offsetSeed(uint32_t seed, uint32_t step, int index, uint32_t offset)
{
    return static_cast<int>(seed + step * static_cast<uint32_t>(index) + offset);
}

constexpr uint32_t kFirstPickStep = 19;
constexpr uint32_t kFirstPickOffset = 41;
constexpr uint32_t kRepickStep = 31;
constexpr uint32_t kRepickOffset = 91;
constexpr uint32_t kFamilyPickOffset = 3;

// The layer-plan path serves the genres with performers of their own.

// A trap song's first layer is a keys or guitar sound, so the hook sits on a warm bed.
constexpr std::array<const char*, 4> kTrapFirstLayer { "pno-grand", "keys-dark-uk", "gtr-muted", "pno-grand" };

// Tries the plan's own preset, then the planning's pick, then a category pick, and retries once
// with another seed if the result is in use. The final category pick is not checked again, so two
// layers can still share a preset.
const InstSpec& layerPreset(const ParsedStyle& style, const MelodicLayerPlanning& planning, const juce::String& profileId,
                            const MelodicLayerSlot& layer, int index, const juce::StringArray& used)
{
    juce::String id = layer.presetId;
    // Overrides even a preset named by the plan. The seed's low two bits choose, so seed 5 gives
    // entry 1, and the repeated pno-grand comes up for half of the seeds.
    if (index == 0 && style.family == "trap")
        id = kTrapFirstLayer[style.seed & 3u];

    const int firstSeed = offsetSeed(style.seed, kFirstPickStep, index, kFirstPickOffset);
    if (id.isEmpty())
        id = planning.pickPreset(profileId, layer.roleNumber, layer.soundClass, firstSeed, used, layer.density);

    const InstSpec* record = findPresetRecord(id);
    // A record whose id differs from the one asked for means the id was not found. The layer's
    // category and sound class then choose the preset instead.
    if (!id.equalsIgnoreCase(record->id))
        record = pickCategoryPreset(style.family, layer.category, layer.soundClass, firstSeed, style.darkPocket, used, used.size());

    if (!used.contains(record->id))
        return *record;

    const int repickSeed = offsetSeed(style.seed, kRepickStep, index, kRepickOffset);
    const juce::String repicked = planning.pickPreset(profileId, layer.roleNumber, layer.soundClass, repickSeed, used, layer.density);
    if (repicked.isEmpty() || used.contains(repicked))
        return *pickCategoryPreset(style.family, layer.category, layer.soundClass, repickSeed, style.darkPocket, used, used.size());
    return *findPresetRecord(repicked);
}

constexpr const char* kFallbackLeadPreset = "mel-pluck";
constexpr const char* kFallbackLeadFamily = "Pluck";
constexpr float kFallbackLeadGain = 0.88f;

// Turns each planned layer into a part, in plan order. The layers are planned before the style's
// old parts are cleared, so the planner receives the style as it came in.
void assignFromLayerPlan(ParsedStyle& style, const MelodicLayerPlanning& planning, const juce::String& profileId)
{
    const std::vector<MelodicLayerSlot> layers = planning.planLayers(profileId, style);
    style.melodicParts.clear();
    juce::StringArray used;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];
        const int index = static_cast<int>(i);
        const InstSpec& record = layerPreset(style, planning, profileId, layer, index, used);
        // The first layer gets the lead's gain and colour whatever its category, while layerRole
        // below still records the role the plan gave it.
        PatternPart part = makePart(record, index == 0 ? juce::String("lead") : layer.category, style);
        part.layerRole = layerRoleName(layer.roleNumber);
        part.family = layer.family;
        part.density = layer.density;
        part.registerShift = layer.registerShift;
        style.melodicParts.push_back(std::move(part));
        used.add(record.id);
    }

    // An empty plan still yields one lead, which assignSongParts relies on when it reads the first
    // part.
    if (style.melodicParts.empty())
    {
        PatternPart lead = makePart(*findPresetRecord(kFallbackLeadPreset), "lead", style);
        lead.layerRole = layerRoleName(0);
        lead.family = kFallbackLeadFamily;
        lead.gain = kFallbackLeadGain;
        style.melodicParts.push_back(std::move(lead));
    }
}

// The role path serves every other genre: it draws the roles itself.

constexpr uint32_t kRoleDrawScale = 1664525u;
constexpr uint32_t kRoleDrawOffset = 1013904223u;

/** The role path's one stream of draws. */
class RoleDraws
{
public:
    // The multiplication wraps at 32 bits. One object serves the whole role path, so draftRoles
    // and listRoles continue the same stream.
    explicit RoleDraws(uint32_t seed) : state(rng::stateFromSeed(seed * kRoleDrawScale + kRoleDrawOffset)) {}

    /** The next draw's value; the state it came from stays readable through lastState. */
    float next() { return rng::unitFloat(state); }
    // Reads the state left by the latest next() without advancing it, letting a choice use its
    // bits instead of its float value.
    uint64_t lastState() const { return state; }

private:
    uint64_t state;
};

// Takes bits 46 and 47 of the state, giving an index from 0 to 3 into a four-entry table.
int topTwoBits(uint64_t state)
{
    return static_cast<int>((state >> 46) & 3u);
}

enum class RoleFamily
{
    Country,
    Rock,
    Club,
    Keys,
    Funk,
    Pop,
    Afro,
    Latin,
    Other
};

struct RoleFamilyRow
{
    const char* family;
    RoleFamily group;
};

constexpr std::array<RoleFamilyRow, 17> kRoleFamilies { {
    { "country", RoleFamily::Country },   { "folk", RoleFamily::Country },         { "americana", RoleFamily::Country },
    { "rock", RoleFamily::Rock },         { "edm", RoleFamily::Club },             { "house", RoleFamily::Club },
    { "dnb", RoleFamily::Club },          { "ukg", RoleFamily::Club },             { "jersey", RoleFamily::Club },
    { "lofi", RoleFamily::Keys },         { "jazz", RoleFamily::Keys },            { "funk", RoleFamily::Funk },
    { "pop", RoleFamily::Pop },           { "amapiano", RoleFamily::Afro },        { "afrobeats", RoleFamily::Afro },
    { "reggaeton", RoleFamily::Latin },   { "dancehall", RoleFamily::Latin },
} };

// Matches the word exactly; any family not in the table is Other.
RoleFamily roleFamilyOf(const juce::String& family)
{
    for (const auto& row : kRoleFamilies)
        if (family == row.family)
            return row.group;
    return RoleFamily::Other;
}

struct RoleDraft
{
    juce::String primary, secondary, third;
};

// Picks a primary and a secondary role for every group, and a third for some. The number of draws
// depends on the branch taken, which shifts what listRoles draws afterwards.
RoleDraft draftRoles(RoleFamily group, bool isHouse, const juce::String& pickRole, RoleDraws& draws)
{
    RoleDraft draft;
    switch (group)
    {
        case RoleFamily::Country:
            draft.primary = "guitar";
            draft.secondary = "guitar";
            if (draws.next() < 0.35f)
                draft.third = "counter";
            break;
        case RoleFamily::Rock:
            draft.primary = draws.next() < 0.65f ? "guitar" : "lead";
            draft.secondary = "guitar";
            break;
        case RoleFamily::Club:
            // A piano pick uses no draw here, so the secondary role below then gets the stream's
            // first number. Any other pick still loses to arp 55 % of the time.
            if (pickRole == "piano")
                draft.primary = "piano";
            else
                draft.primary = draws.next() < 0.55f ? juce::String("arp") : pickRole;
            draft.secondary = draws.next() < 0.55f ? "pad" : "piano";
            if (isHouse && draws.next() < 0.4f)
                draft.third = "piano";
            break;
        case RoleFamily::Keys:
            draft.primary = draws.next() < 0.6f ? "piano" : "lead";
            draft.secondary = draws.next() < 0.55f ? "piano" : "pad";
            break;
        case RoleFamily::Funk:
            draft.primary = draws.next() < 0.55f ? "guitar" : "lead";
            // Only advances the stream; the secondary role comes from one bit of the new state, an
            // even choice.
            draws.next();
            draft.secondary = ((draws.lastState() >> 46) & 1u) != 0 ? "guitar" : "piano";
            break;
        case RoleFamily::Pop:
        {
            static constexpr std::array<const char*, 4> kPrimary { "lead", "guitar", "piano", "arp" };
            static constexpr std::array<const char*, 4> kSecondary { "piano", "guitar", "pad", "strings" };
            draws.next();
            draft.primary = kPrimary[static_cast<size_t>(topTwoBits(draws.lastState()))];
            draws.next();
            draft.secondary = kSecondary[static_cast<size_t>(topTwoBits(draws.lastState()))];
            break;
        }
        case RoleFamily::Afro:
            draft.primary = draws.next() < 0.45f ? "bells" : "lead";
            draft.secondary = draws.next() < 0.5f ? "piano" : "pad";
            if (draws.next() < 0.35f)
                draft.third = "guitar";
            break;
        case RoleFamily::Latin:
            draft.primary = draws.next() < 0.5f ? "lead" : "guitar";
            draft.secondary = draws.next() < 0.45f ? "guitar" : "pad";
            break;
        case RoleFamily::Other:
        {
            static constexpr std::array<const char*, 5> kPrimary { "lead", "guitar", "piano", "bells", "arp" };
            static constexpr std::array<const char*, 4> kSecondary { "piano", "guitar", "pad", "strings" };
            // The two choices cross over: the first draw's state bits choose the secondary role,
            // the second draw's value the primary. A second value of 0.5 gives 2.5, so entry 2,
            // piano.
            draws.next();
            const uint64_t firstState = draws.lastState();
            const float second = draws.next();
            draft.primary = kPrimary[static_cast<size_t>(std::min(static_cast<int>(second * 5.0f), 4))];
            draft.secondary = kSecondary[static_cast<size_t>(topTwoBits(firstState))];
            break;
        }
    }
    // Two parts with the same role are allowed only for guitars. A piano pair becomes piano and
    // pad, and any other pair takes piano as its second.
    if (draft.secondary == draft.primary && draft.primary != "guitar")
        draft.secondary = draft.primary == "piano" ? "pad" : "piano";
    return draft;
}

juce::StringArray fillListFor(RoleFamily group, bool isPop)
{
    if (group == RoleFamily::Country)
        return { "guitar", "counter" };
    if (group == RoleFamily::Club)
        return { "arp", "pad", "lead", "piano" };
    // Pop adds a second arp, which makes arp likelier to come early after the shuffle. listRoles
    // skips roles it already holds, so it is not added twice.
    juce::StringArray fill { "strings", "pad", "counter", "arp", "bells", "guitar", "piano" };
    if (isPop)
        fill.add("arp");
    return fill;
}

// Swaps each position from the end with one at or below it, using one draw for each item but the
// first. With k = 6 a draw of 0.5 gives 3.5, so position 3; the min keeps j in range if a draw
// reaches 1.
void shuffle(juce::StringArray& list, RoleDraws& draws)
{
    for (int k = list.size() - 1; k >= 1; --k)
    {
        const int j = std::min(static_cast<int>(draws.next() * static_cast<float>(k + 1)), k);
        list.getReference(k).swapWith(list.getReference(j));
    }
}

constexpr float kBusyEnergy = 0.7f;
constexpr float kBusyDensity = 0.55f;
constexpr float kThirdRoleChance = 0.45f;

// Builds the final role list: the draft first, then shuffled fill roles up to the limit, then the
// country and club rules. The list has at least two entries in every group.
juce::StringArray listRoles(const RoleDraft& draft, RoleFamily group, bool isPop, const ParsedStyle& style, RoleDraws& draws)
{
    int limit = 2;
    // The chance is drawn only when energy and density both pass, so the shuffle below starts one
    // number later for busy songs.
    if (style.energy > kBusyEnergy && style.density > kBusyDensity && draws.next() < kThirdRoleChance)
        limit = 3;
    if (group == RoleFamily::Country && draft.third.isNotEmpty())
        limit = 3;

    // These two already meet the usual limit of 2. A drafted third role or a fill role gets in
    // only when the limit was raised to 3.
    juce::StringArray roles { draft.primary, draft.secondary };
    if (draft.third.isNotEmpty() && !roles.contains(draft.third) && roles.size() < limit)
        roles.add(draft.third);

    juce::StringArray fill = fillListFor(group, isPop);
    shuffle(fill, draws);
    for (const auto& role : fill)
        if (roles.size() < limit && !roles.contains(role))
            roles.add(role);

    if (group == RoleFamily::Country)
    {
        // Goes backwards so that a removal does not shift the entries still to be checked.
        for (int i = roles.size() - 1; i >= 0; --i)
            if (roles[i] != "guitar" && roles[i] != "counter")
                roles.remove(i);
        while (roles.size() < 2)
            roles.add("guitar");
        // Country's first two parts are guitars whatever was drawn, so a counter part can only
        // stand third.
        roles.set(0, "guitar");
        roles.set(1, "guitar");
    }
    // A club song can have drafted guitar from its picked family. Guitar and piano, for example,
    // become piano and pad, which makes piano the lead.
    if (group == RoleFamily::Club)
    {
        roles.removeString("guitar");
        if (roles.isEmpty())
            roles.add("lead");
        if (roles.size() == 1)
            roles.add("pad");
    }
    return roles;
}

// Country parts fall back through the guitar presets before two parts share one.
constexpr std::array<const char*, 5> kCountryGuitars { "gtr-nylon", "gtr-electric", "gtr-muted", "mel-guitar", "ctr-guitar" };

// Makes one seeded choice and one retry. If both are in use, a country guitar takes the first free
// preset in kCountryGuitars; other roles accept the repeat.
const InstSpec& rolePreset(const ParsedStyle& style, const juce::String& role, int index, bool country,
                           const juce::StringArray& used, const ListeningSwitches& switches)
{
    const InstSpec* record = presetForRole(style.family, role, offsetSeed(style.seed, kFirstPickStep, index, kFirstPickOffset),
                                           style.darkPocket, switches);
    if (!used.contains(record->id))
        return *record;
    record = presetForRole(style.family, role, offsetSeed(style.seed, kRepickStep, index, kRepickOffset), style.darkPocket,
                           switches);
    if (used.contains(record->id) && country && role == "guitar")
        for (const char* id : kCountryGuitars)
            if (!used.contains(id))
                return *findPresetRecord(id);
    return *record;
}

juce::String countryLayerRole(int index, const juce::String& role)
{
    if (index == 0)
        return layerRoleName(0);
    return role == "counter" ? "CounterMelody" : "Bed";
}

constexpr const char* kCountryPartFamily = "Guitar";
constexpr const char* kCountryPickFamily = "guitar";

// Draws the family, the roles and then a preset for each role, replacing the style's parts. The
// first role becomes the lead whatever its word is.
void assignByRoles(ParsedStyle& style, const MelodicLayerPlanning& planning, const juce::String& profileId,
                   CompositionRecords& records)
{
    const FamilyCandidates candidates = planning.familyCandidates(profileId);
    // The same seed goes to the pick and to the history entry. That lets the pick skip the song's
    // own entry when the song is generated again.
    const int pickSeed = static_cast<int>(style.seed + kFamilyPickOffset);
    FamilyPick pick;
    const juce::String pickedFamily = pickInstrumentFamily(candidates, pickSeed, pick, records);
    const juce::String pickRole = normaliseInstrumentFamily(pickedFamily);

    const RoleFamily group = roleFamilyOf(style.family);
    const bool country = group == RoleFamily::Country;
    RoleDraws draws(style.seed);
    const RoleDraft draft = draftRoles(group, style.family == "house", pickRole, draws);
    // Club songs record the family drawn, even if arp replaced it as the primary role. Country
    // records guitar, since it plays guitars whatever the draw gave. The other groups do not use
    // the pick and leave the history as it was.
    if (group == RoleFamily::Club)
        recordFamilyPick(candidates, pickedFamily, pickSeed, records.familyHistory);
    else if (country)
        recordFamilyPick(candidates, kCountryPickFamily, pickSeed, records.familyHistory);

    const juce::StringArray roles = listRoles(draft, group, style.family == "pop", style, draws);

    style.melodicParts.clear();
    juce::StringArray used;
    for (int i = 0; i < roles.size(); ++i)
    {
        const InstSpec& record = rolePreset(style, roles[i], i, country, used, records.listening);
        PatternPart part = makePart(record, i == 0 ? juce::String("lead") : roles[i], style);
        // Only country sets a family and layer role here; in the other groups these two keep the
        // defaults of PatternPart.
        if (country)
        {
            part.family = kCountryPartFamily;
            part.layerRole = countryLayerRole(i, roles[i]);
        }
        style.melodicParts.push_back(std::move(part));
        used.add(record.id);
    }
}
} // namespace

// The planning is a temporary that lasts for this call and refers to the same records that are
// passed beside it.
void assignSongParts(ParsedStyle& style, CompositionRecords& records)
{
    assignSongParts(style, genreLayerPlanning(records), records);
}

void assignSongParts(ParsedStyle& style, const MelodicLayerPlanning& planning, CompositionRecords& records)
{
    const juce::String profileId = styleProfileId(style);
    // Country is sent to the role path even when it counts as a performer genre, because the
    // guitar rules live there.
    if (isPerformerGenre(style.family) && !isCountryFamily(style.family))
        assignFromLayerPlan(style, planning, profileId);
    else
        assignByRoles(style, planning, profileId, records);

    juce::StringArray names;
    for (const auto& part : style.melodicParts)
        names.add(part.name);
    // Both paths leave at least one part: the layer path through its fallback lead, the role path
    // because listRoles returns two roles or more. A new path must keep to this, as front() on an
    // empty list is undefined.
    const PatternPart& lead = style.melodicParts.front();
    style.melodyPatchId = lead.instId;
    style.melodyPatchName = lead.name;
    style.soundSummary = names.joinIntoString(" + ");
}
