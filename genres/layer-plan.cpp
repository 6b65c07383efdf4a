/*
 * Plans a song's melodic layers from the genre profile, the parsed style and the listening
 * switches. A candidate table is chosen, its rows join by chance, the list is fitted to the layer
 * limit and sorted by role, and each layer then gets a family, a name and an articulation. Country
 * styles leave early with a fixed guitar plan. Every chance is drawn from one generator state
 * seeded from the style, so adding, dropping or moving a single draw changes the later choices for
 * the same seed.
 */
#include "genres/layer-plan.h"

#include "genres/composition-records.h"
#include "genres/hip-hop-phase.h"
#include "genres/instrument-family-words.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <span>

namespace
{
/** One candidate layer of a genre: non-Lead candidates join with the given chance. */
struct RoleCandidate
{
    LayerRole role;
    // Not read for Lead, which joins without a draw.
    float chance;
    // Unused slots are null. Each candidate needs at least one word, because chooseFamily relies
    // on having a choice.
    std::array<const char*, 6> families;
    // A base value; buildLayerPlan scales it by the plan's first weight.
    float density;
    int registerShift;
};

using CandidateTable = std::span<const RoleCandidate>;

// In this and the other candidate tables the row order is a priority: when too many candidates
// join, the last rows are dropped first. Lead stands first in each table, so it survives any limit
// of one or more, and no role appears twice in a table.
constexpr RoleCandidate kRnbCandidates[] {
    { Lead, 1.0f, { "ep", "piano", "keys", "guitar" }, 0.48f, 0 },
    { ChordBed, 0.92f, { "ep", "piano", "pad", "guitar" }, 0.58f, -5 },
    { Texture, 0.35f, { "pad", "ambient", "strings" }, 0.35f, -7 },
    { CounterMelody, 0.22f, { "guitar", "pluck", "bell" }, 0.4f, 5 },
};
constexpr RoleCandidate kUkDrillCandidates[] {
    { Lead, 1.0f, { "bell", "keys", "pluck" }, 0.38f, -2 },
    { Texture, 0.78f, { "pad", "ambient", "texture" }, 0.22f, -10 },
    { ChordBed, 0.32f, { "keys", "pad" }, 0.24f, -6 },
    { CounterMelody, 0.2f, { "pluck", "bell" }, 0.28f, 4 },
    { Accent, 0.14f, { "bell", "mallet" }, 0.2f, 8 },
};
constexpr RoleCandidate kDrillCandidates[] {
    { Lead, 1.0f, { "bell", "pluck", "keys" }, 0.42f, -1 },
    { Texture, 0.72f, { "pad", "ambient", "texture" }, 0.24f, -9 },
    { CounterMelody, 0.24f, { "pluck", "bell" }, 0.3f, 5 },
    { Accent, 0.16f, { "bell", "mallet" }, 0.22f, 9 },
    { ChordBed, 0.22f, { "keys", "pad" }, 0.26f, -5 },
};
constexpr RoleCandidate kTrapCandidates[] {
    { Lead, 1.0f, { "bell", "pluck", "keys", "lead" }, 0.55f, 3 },
    { Texture, 0.7f, { "pad", "ambient", "texture" }, 0.28f, -8 },
    { CounterMelody, 0.28f, { "pluck", "bell", "lead" }, 0.35f, 7 },
    { Accent, 0.18f, { "bell", "mallet" }, 0.25f, 10 },
    { ChordBed, 0.2f, { "keys", "pad" }, 0.3f, -4 },
};
constexpr RoleCandidate kHipHopPhaseACandidates[] {
    { Lead, 1.0f, { "ep", "keys", "piano" }, 0.48f, 0 },
    { ChordBed, 0.88f, { "ep", "piano", "keys" }, 0.46f, -4 },
    { Accent, 0.18f, { "pluck", "mallet", "bell" }, 0.28f, 6 },
    { Texture, 0.16f, { "pad", "ambient" }, 0.26f, -8 },
    { CounterMelody, 0.12f, { "pluck", "lead" }, 0.3f, 5 },
};
constexpr RoleCandidate kHipHopCandidates[] {
    { Lead, 1.0f, { "keys", "ep", "piano", "pluck", "lead", "guitar" }, 0.5f, 0 },
    { ChordBed, 0.75f, { "piano", "ep", "pad", "strings" }, 0.48f, -4 },
    { Bed, 0.4f, { "pad", "strings", "guitar" }, 0.4f, -6 },
    { CounterMelody, 0.3f, { "pluck", "lead", "bell", "guitar" }, 0.38f, 5 },
    { Texture, 0.25f, { "pad", "ambient", "texture" }, 0.3f, -8 },
};
// "sample" and "brass" have no broad family of their own: they normalise to "lead", end up named
// "piano" in boombap and are played with the PianoKeys articulation.
constexpr RoleCandidate kBoomBapCandidates[] {
    { Lead, 1.0f, { "ep", "piano", "keys", "sample", "guitar" }, 0.42f, 0 },
    { ChordBed, 0.8f, { "piano", "ep", "strings", "guitar" }, 0.45f, -3 },
    { Accent, 0.35f, { "piano", "strings", "brass", "guitar" }, 0.35f, 2 },
    { Texture, 0.2f, { "pad", "ambient" }, 0.25f, -6 },
};
// Used for ids without a table of their own, such as "house".
constexpr RoleCandidate kOtherCandidates[] {
    { Lead, 1.0f, { "lead", "keys", "piano" }, 0.55f, 0 },
    { Bed, 0.7f, { "pad", "piano" }, 0.5f, -5 },
};
constexpr RoleCandidate kDarkPocketPhaseACandidates[] {
    { Lead, 1.0f, { "ep", "piano", "keys" }, 0.36f, 0 },
    { ChordBed, 0.7f, { "ep", "piano", "keys" }, 0.32f, -5 },
    { Texture, 0.35f, { "pad" }, 0.28f, -8 },
};
constexpr RoleCandidate kDarkPocketCandidates[] {
    { Lead, 1.0f, { "piano", "keys", "ep" }, 0.38f, 0 },
    { Texture, 1.0f, { "pad" }, 0.3f, -8 },
};

/** The layer defaults of a genre whose profile leaves them open; phaseA -1 means either. */
struct GenreDefaultsRow
{
    const char* id;
    // Compared with 1 when the hip-hop phase switch is on and 0 when it is off.
    int phaseA;
    LayerDefaults defaults;
};

// Ids are compared whole, so "ukdrill" cannot fall into the "drill" row. Only "hiphop" depends on
// the phase, and its two rows cover both states.
constexpr GenreDefaultsRow kGenreDefaults[] {
    { "rnb", -1, { { 0.55f, 0.38f, 0.55f, 0.72f }, 2.0f, true, 3 } },
    { "ukdrill", -1, { { 0.18f, 0.7f, 0.6f, 0.24f }, 1.0f, true, 3 } },
    { "drill", -1, { { 0.22f, 0.62f, 0.55f, 0.28f }, 1.0f, true, 3 } },
    { "trap", -1, { { 0.28f, 0.55f, 0.48f, 0.35f }, 1.0f, true, 3 } },
    { "phonk", -1, { { 0.28f, 0.55f, 0.48f, 0.35f }, 1.0f, true, 3 } },
    { "hiphop", 1, { { 0.44f, 0.4f, 0.58f, 0.52f }, 2.0f, true, 2 } },
    { "hiphop", 0, { { 0.48f, 0.32f, 0.5f, 0.55f }, 2.0f, true, 3 } },
    { "boombap", -1, { { 0.42f, 0.4f, 0.55f, 0.48f }, 1.0f, true, 2 } },
    { "country", -1, { { 0.7f, 0.15f, 0.3f, 0.5f }, 2.0f, true, 3 } },
};

struct MotifKindRow
{
    const char* id;
    const char* motifKind;
};

// "hiphop", dark pocket and country plans get their motif kind in code instead, and ids without a
// row keep the plan's initial one.
constexpr MotifKindRow kMotifKinds[] {
    { "boombap", "chop" }, { "ukdrill", "sparse-tense" }, { "drill", "drill-cell" }, { "trap", "sparse" }, { "rnb", "lyrical" },
};

constexpr uint32_t kPlanSeedMultiplier = 0x9E3779B1u;
constexpr uint32_t kPlanSeedAddend = 0x9E3779B9u;
constexpr float kCountryCounterChance = 0.35f;
constexpr float kExtraLayerChance = 0.4f;
constexpr float kExtraLayerEnergy = 0.72f;
constexpr float kExtraLayerDensity = 0.55f;
constexpr float kRepeatedFamilyFactor = 0.25f;
// Keeps a pool entry with weight 0 selectable, if rarely.
constexpr float kMinimumFamilyWeight = 0.05f;
constexpr int kFamilyPickSeedOffset = 3;

// The fixed "hiphop" text satisfies the genre test, so the switch alone decides, whatever the
// song's genre.
bool hipHopPhaseOn(const ListeningSwitches& switches) { return isHipHopPhaseA("hiphop", switches); }

// The returned span points into the constant tables above, so it stays valid after the call. The
// id must be lower-cased.
CandidateTable candidateTable(const juce::String& id, const ListeningSwitches& switches)
{
    if (id == "rnb")
        return kRnbCandidates;
    if (id == "ukdrill")
        return kUkDrillCandidates;
    if (id == "drill")
        return kDrillCandidates;
    if (id == "trap" || id == "phonk")
        return kTrapCandidates;
    if (id == "hiphop")
        return hipHopPhaseOn(switches) ? CandidateTable(kHipHopPhaseACandidates) : CandidateTable(kHipHopCandidates);
    if (id == "boombap")
        return kBoomBapCandidates;
    return kOtherCandidates;
}

bool isCountryWord(const juce::String& word) { return word == "country" || word == "folk" || word == "americana"; }

bool isOneOf(const juce::String& word, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

InstrumentFamily familyOfWord(const juce::String& word)
{
    if (word == "ep")
        return RhodesEp;
    if (isOneOf(word, { "pad", "ambient", "texture" }))
        return Pads;
    if (word == "pluck")
        return Pluck;
    if (isOneOf(word, { "bell", "mallet" }))
        return BellsMallets;
    if (word == "guitar")
        return Guitar;
    if (word == "strings")
        return Strings;
    if (word == "lead")
        return SynthLead;
    // "keys" and "piano" arrive here, as does any word not named above.
    return PianoKeys;
}

// Layers are added only through this function, which keeps the three name lists at the same index
// as plan.layers.
void appendLayer(LayerPlan& plan, PlannedLayer layer)
{
    plan.roleNames.add(layerRoleName(layer.role));
    plan.layerFamilies.add(layer.family);
    plan.articulationNames.add(layer.articulation.name);
    // The move comes last because the lines above still read the layer.
    plan.layers.push_back(std::move(layer));
}

PlannedLayer makeGuitarLayer(const GenreProfile& profile, LayerRole role, const char* name, float density, int shift)
{
    PlannedLayer layer;
    layer.role = role;
    layer.name = name;
    layer.family = "guitar";
    layer.density = density;
    layer.registerShift = shift;
    layer.articulation = makeFamilyArticulation(Guitar, profile.id, role);
    return layer;
}

// Two guitars, plus a counter part when the draw falls below 0.35. The layer limit in
// plan.defaults plays no part here, and the articulation follows profile.id, so a folk style on
// another genre's profile gets that genre's guitar.
void buildCountryPlan(LayerPlan& plan, const GenreProfile& profile, uint64_t& state)
{
    appendLayer(plan, makeGuitarLayer(profile, Lead, "guitar", 0.45f, 0));
    appendLayer(plan, makeGuitarLayer(profile, Bed, "guitar", 0.7f, -12));
    if (rng::unitFloat(state) < kCountryCounterChance)
        appendLayer(plan, makeGuitarLayer(profile, CounterMelody, "counter", 0.4f, 0));
    plan.motifKind = "strum";
}

struct WeightedFamily
{
    juce::String word;
    float weight;
};

/** The profile pool's entries for the candidate's family words, else the words themselves. */
std::vector<WeightedFamily> familyChoices(const GenreProfile& profile, const RoleCandidate& candidate)
{
    std::vector<WeightedFamily> choices;
    for (const auto& entry : profile.instrumentPool)
        for (const char* word : candidate.families)
            if (word != nullptr && entry.category.equalsIgnoreCase(word))
            {
                choices.push_back({ entry.category, entry.weight });
                // Stops after the first matching word, so that a pool entry is taken once.
                break;
            }
    // When the pool has nothing suitable, the candidate's own words compete with equal weights, so
    // the list returned is not empty.
    if (choices.empty())
        for (const char* word : candidate.families)
            if (word != nullptr)
                choices.push_back({ word, 1.0f });
    return choices;
}

// Makes a weighted draw that favours families the plan does not use yet. It takes one draw even
// when there is a single choice.
juce::String chooseFamily(const GenreProfile& profile, const RoleCandidate& candidate, const juce::StringArray& chosen,
                          uint64_t& state)
{
    auto choices = familyChoices(profile, candidate);
    float total = 0.0f;
    for (auto& choice : choices)
    {
        // A family already in the plan keeps a quarter of its weight. With "ep" used and "ep" and
        // "piano" both at 1.0, the weights become 0.25 and 1.0, so "ep" covers a fifth of the
        // total.
        const float factor = chosen.contains(choice.word, false) ? kRepeatedFamilyFactor : 1.0f;
        choice.weight = std::max(choice.weight * factor, kMinimumFamilyWeight);
        total += choice.weight;
    }
    // The draw picks a point on the summed weights, and the loop subtracts weights until that
    // point is passed. With weights 0.25 and 1.0 and a draw of 0.5, r starts at 0.625, is 0.375
    // after the first choice and negative after the second, which wins.
    float r = std::max(total, 0.01f) * rng::unitFloat(state);
    for (const auto& choice : choices)
    {
        r -= choice.weight;
        if (r <= 0.0f)
            return choice.word;
    }
    // Reached when float rounding leaves r just above zero after the last choice.
    return choices.front().word;
}

// Takes the broad family from normaliseInstrumentFamily and keeps it only where it suits the role:
// a ChordBed on "bells" becomes "piano", and a counter melody is "counter" on any instrument.
juce::String nameForRole(LayerRole role, const juce::String& n)
{
    switch (role)
    {
        case Lead: return n;
        case Bed: return n == "lead" ? juce::String("pad") : n;
        case CounterMelody: return "counter";
        case ChordBed: return isOneOf(n, { "guitar", "piano", "pad", "strings" }) ? n : juce::String("piano");
        case Texture: return n == "strings" ? "strings" : "pad";
        case Bass: return "bass";
        case Accent: return n == "bells" || n == "guitar" ? n : juce::String("piano");
        default: return n.isEmpty() ? juce::String("lead") : n;
    }
}

// Has the last word on the name. It looks at the chosen family word as well as the name, since
// "ep" and "keys" are no longer distinct once normalised.
juce::String adjustNameForGenre(const juce::String& id, LayerRole role, const juce::String& family, const juce::String& name,
                                const ListeningSwitches& switches)
{
    const bool bedRole = role == Bed || role == ChordBed;
    const bool keysFamily = isOneOf(family, { "ep", "keys", "piano" });
    if (id == "boombap")
        return name == "lead" ? juce::String("piano") : name;
    if (id == "rnb" && bedRole)
        return keysFamily ? "piano" : (family == "guitar" ? "guitar" : "pad");
    // Roles other than Lead and the beds, and a lead on a family such as "guitar", fall through
    // and keep their name.
    if (id == "hiphop" && isHipHopPhaseA(id, switches))
    {
        if (role == Lead)
        {
            if (keysFamily || family == "sample")
                return "piano";
            if (family == "pluck" || family == "lead")
                return "lead";
        }
        else if (bedRole)
            return keysFamily ? "piano" : "pad";
    }
    return name;
}
} // namespace

LayerDefaults melodicProfileDefaults(const GenreProfile& profile, const ListeningSwitches& switches)
{
    // A limit of at least 1 marks the profile's defaults as set, and they are then used whole; no
    // single field is filled in from the genre rows.
    if (profile.layerDefaults.maxLayers >= 1)
        return profile.layerDefaults;
    const juce::String id = profile.id.toLowerCase();
    const int phase = hipHopPhaseOn(switches) ? 1 : 0;
    for (const auto& row : kGenreDefaults)
        if (id == row.id && (row.phaseA < 0 || row.phaseA == phase))
            return row.defaults;
    // Ids without a row, such as "house", get the type's own initial values.
    return LayerDefaults {};
}

LayerPlan buildLayerPlan(const GenreProfile& profile, const ParsedStyle& style, CompositionRecords& records)
{
    LayerPlan plan;
    plan.genre = profile.id;
    const ListeningSwitches& switches = records.listening;
    plan.defaults = melodicProfileDefaults(profile, switches);
    const juce::String id = profile.id.toLowerCase();
    CandidateTable table = candidateTable(id, switches);

    // The scrambled seed is cut to 32 bits before it is widened, so the upper half of the state
    // starts at zero. Seed 0 starts the state at kPlanSeedAddend.
    uint64_t state = static_cast<uint32_t>(style.seed * kPlanSeedMultiplier + kPlanSeedAddend);

    // Either the style's family or the profile id is enough. This path returns before the dark
    // pocket rules and before a family pick is recorded.
    if (isCountryWord(style.family.toLowerCase()) || isCountryWord(id))
    {
        buildCountryPlan(plan, profile, state);
        return plan;
    }

    if (style.darkPocket)
    {
        const bool phaseA = hipHopPhaseOn(switches);
        // The two tables have 3 and 2 rows and so different array types; turning both into spans
        // gives the conditional a single type.
        table = phaseA ? CandidateTable(kDarkPocketPhaseACandidates) : CandidateTable(kDarkPocketCandidates);
        // Dark pocket overrides the limit, two weights and the motif kind, even where the profile
        // set its own defaults. The remaining defaults stay as they were.
        plan.defaults.maxLayers = 2;
        plan.defaults.weights[0] = phaseA ? 0.3f : 0.32f;
        plan.defaults.weights[1] = phaseA ? 0.52f : 0.5f;
        plan.motifKind = phaseA ? "sparse-keys" : "sparse";
    }
    else if (id == "hiphop")
        plan.motifKind = hipHopPhaseOn(switches) ? "motif-converse" : "groove";
    else
        for (const auto& row : kMotifKinds)
            if (id == row.id)
                plan.motifKind = row.motifKind;

    // Holds pointers into the constant table, which also lets the extra-layer step below recognise
    // a joined candidate by its address.
    std::vector<const RoleCandidate*> joined;
    // Lead is tested first and skips the draw, so a table of five rows uses four draws here.
    for (const auto& candidate : table)
        if (candidate.role == Lead || rng::unitFloat(state) < candidate.chance)
            joined.push_back(&candidate);

    // A negative limit would turn into a huge number as size_t, so it is raised to 0 first.
    const size_t maxLayers = static_cast<size_t>(std::max(plan.defaults.maxLayers, 0));
    while (joined.size() > maxLayers)
        joined.pop_back();
    // The plan then has its defaults and motif kind but no layers, and no family pick is recorded.
    if (maxLayers == 0)
        return plan;

    // The draw stands last, so the generator advances only when there is room and the style is
    // above both thresholds. An energy of exactly 0.72 does not qualify.
    if (joined.size() < maxLayers && style.energy > kExtraLayerEnergy && style.density > kExtraLayerDensity
        && rng::unitFloat(state) < kExtraLayerChance)
    {
        // Adds at most one layer, the first in table order that failed its own chance.
        for (const auto& candidate : table)
        {
            const bool alreadyJoined = std::find(joined.begin(), joined.end(), &candidate) != joined.end();
            if (candidate.role != Lead && !alreadyJoined)
            {
                joined.push_back(&candidate);
                break;
            }
        }
    }

    // Brings Lead, the lowest role value, to the front, where the family record below expects it,
    // and sets the order in which layers claim families. std::sort does not keep equal items in
    // order, which is harmless while roles are unique within a table.
    std::sort(joined.begin(), joined.end(), [](const RoleCandidate* a, const RoleCandidate* b) { return a->role < b->role; });

    juce::StringArray chosenFamilies;
    // A first weight of 0.55 gives 1.025, so a lead density of 0.48 becomes 0.492. The dark pocket
    // weight 0.3 gives 0.9.
    const float densityScale = plan.defaults.weights[0] * 0.5f + 0.75f;
    for (const RoleCandidate* candidate : joined)
    {
        PlannedLayer layer;
        layer.role = candidate->role;
        layer.density = candidate->density * densityScale;
        layer.registerShift = candidate->registerShift;
        layer.family = chooseFamily(profile, *candidate, chosenFamilies, state);
        // Must follow each choice, so that the next layer's draw sees this family at reduced
        // weight.
        chosenFamilies.add(layer.family);
        // The chosen word is mapped twice, here for the name and in familyOfWord for the
        // articulation. A "pluck" lead is therefore named "lead" outside boombap but is played
        // with the Pluck articulation.
        const juce::String normalised = normaliseInstrumentFamily(layer.family);
        layer.name = adjustNameForGenre(profile.id, layer.role, layer.family, nameForRole(layer.role, normalised), switches);
        layer.articulation = makeFamilyArticulation(familyOfWord(layer.family), profile.id, layer.role);
        appendLayer(plan, std::move(layer));
    }

    if (!plan.layers.empty())
    {
        // Only the first layer's family enters the history, and this function does not read the
        // history back.
        recordFamilyPick(records.familyHistory, profile.id, plan.layers.front().family, static_cast<int>(style.seed + kFamilyPickSeedOffset));
    }
    return plan;
}

// Judges by position and word alone, so the answer can differ from the planned role: a Bed layer
// named "pad" is classed as Texture.
LayerRole classifyLayerName(const juce::String& roleWord, int layerIndex)
{
    // The first layer is the lead whatever its word, while "lead" at a later position falls
    // through to Bed.
    if (layerIndex == 0)
        return Lead;
    if (roleWord == "pad")
        return Texture;
    if (roleWord == "piano" || roleWord == "guitar")
        return ChordBed;
    if (roleWord == "strings")
        return Bed;
    if (roleWord == "counter" || roleWord == "arp" || roleWord == "bells")
        return CounterMelody;
    return Bed;
}
