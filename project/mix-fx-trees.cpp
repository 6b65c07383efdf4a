/*
 * Turns the effect settings of the stem channels, and single equaliser states, into value trees
 * and back. Writing and reading walk the same two field tables, so a stored key and its member are
 * tied together in one place. Equaliser bands travel as child trees through one shared writer and
 * one shared reader. A stem is read into default settings, takes what its tree gives, and then has
 * its knobs and detailed settings brought into line, because older trees hold the knobs alone.
 */
#include "project/mix-fx-trees.h"

#include "common/json-values.h"
#include "fx/fx-settings.h"
#include "project/tree-values.h"

#include <algorithm>
#include <array>

namespace
{
const juce::Identifier stemMixFxType { "StemMixFx" };
const juce::Identifier stemType { "Stem" };
const juce::Identifier eqBandType { "EqBand" };

// Indexed by a band's type number when writing, so the order has to agree with the eqtype
// constants that reading yields.
constexpr std::array<const char*, 6> bandTypeNames { "peak", "lowshelf", "highshelf", "lowpass", "highpass", "notch" };

struct BandTypeSpelling
{
    const char* text;
    int type;
};

// Compared with a lowercased name, so each entry must be lowercase. "peak" has no entry: like an
// unknown name, it reaches the bell type as the fallback of bandTypeFromName.
constexpr std::array<BandTypeSpelling, 11> bandTypeSpellings { {
    { "lowshelf", eqtype::lowShelf },
    { "low_shelf", eqtype::lowShelf },
    { "highshelf", eqtype::highShelf },
    { "high_shelf", eqtype::highShelf },
    { "lowpass", eqtype::lowPass },
    { "low_pass", eqtype::lowPass },
    { "lp", eqtype::lowPass },
    { "highpass", eqtype::highPass },
    { "high_pass", eqtype::highPass },
    { "hp", eqtype::highPass },
    { "notch", eqtype::notch },
} };

// Slopes are stored in dB per octave.
constexpr std::array<int, 3> slopeDbPerOctave { 12, 24, 48 };

float readFloat(const juce::ValueTree& tree, const char* name, float fallback)
{
    return treevalues::finiteFloat(tree, name, fallback);
}

int readInt(const juce::ValueTree& tree, const char* name, int fallback)
{
    return treevalues::heldWhole(tree, name, fallback, -jsonvalues::kSaneIntLimit, jsonvalues::kSaneIntLimit);
}

bool readBool(const juce::ValueTree& tree, const char* name, bool fallback)
{
    return treevalues::flag(tree, name, fallback);
}

int bandTypeFromName(const juce::String& name)
{
    juce::String lower = name.toLowerCase();
    for (const auto& spelling : bandTypeSpellings)
        if (lower == spelling.text)
            return spelling.type;
    return eqtype::bell;
}

// Undoes slopeDbPerOctave, rounding a slope between two steps down: 36 gives index 1 (24 dB), and
// anything under 24, negative numbers included, gives index 0.
int slopeFromDbPerOctave(int dbPerOctave)
{
    if (dbPerOctave >= 48)
        return 2;
    return dbPerOctave >= 24 ? 1 : 0;
}

// The "i" property is not read back: readBands goes by child order. An unknown type or slope
// number is stored as the first entry of its table, since using it as an index would read outside
// the table.
juce::ValueTree bandTree(const EqBand& band, int index)
{
    bool knownType = band.type >= 0 && band.type < static_cast<int>(bandTypeNames.size());
    bool knownSlope = band.slope >= 0 && band.slope < static_cast<int>(slopeDbPerOctave.size());
    juce::ValueTree tree(eqBandType);
    tree.setProperty("i", index, nullptr);
    tree.setProperty("type", bandTypeNames[knownType ? static_cast<size_t>(band.type) : 0], nullptr);
    const EqBand neutral;
    tree.setProperty("freq", treevalues::storable(band.freq, neutral.freq), nullptr);
    tree.setProperty("gain", treevalues::storable(band.gain, neutral.gain), nullptr);
    tree.setProperty("q", treevalues::storable(band.q, neutral.q), nullptr);
    tree.setProperty("slope", slopeDbPerOctave[knownSlope ? static_cast<size_t>(band.slope) : 0], nullptr);
    tree.setProperty("bypass", band.bypass, nullptr);
    return tree;
}

// A property the tree lacks takes the default given here: a peak at frequency 1000 with gain 0 and
// q 0.7. Clamping comes last so that it covers whatever the tree held.
EqBand readBand(const juce::ValueTree& tree)
{
    EqBand band;
    juce::var type = tree.getProperty("type");
    band.type = bandTypeFromName(type.isVoid() ? juce::String("peak") : type.toString());
    band.freq = readFloat(tree, "freq", 1000.0f);
    band.gain = readFloat(tree, "gain", 0.0f);
    band.q = readFloat(tree, "q", 0.7f);
    band.slope = slopeFromDbPerOctave(readInt(tree, "slope", 12));
    band.bypass = readBool(tree, "bypass", false);
    return clampedEqBand(band);
}

/** Reads up to eight "EqBand" children, clamped, in child order; returns how many. */
int readBands(EqBand bands[maxEqBands], const juce::ValueTree& tree)
{
    int count = 0;
    for (const auto& child : tree)
    {
        // Stops before a band could be written past the end of the array. Children of other types
        // don't count towards the limit, and entries beyond the returned count keep what the
        // caller had in them.
        if (count == maxEqBands)
            break;
        if (child.hasType(eqBandType))
            bands[count++] = readBand(child);
    }
    return count;
}

void addBands(juce::ValueTree& tree, const ParametricEqState& state, int count)
{
    for (int i = 0; i < count; ++i)
        tree.appendChild(bandTree(state.bands[i], i), nullptr);
}

// The count drives an unchecked index loop in addBands, so it is held to the array here: -1 writes
// no bands, 12 writes maxEqBands.
int bandsToWrite(const ParametricEqState& state)
{
    return std::clamp(state.numBands, 0, maxEqBands);
}

// One stored setting: exactly one of the three member pointers is set.
struct StemField
{
    const char* key;
    float StemFxParams::* number = nullptr;
    bool StemFxParams::* flag = nullptr;
    int StemFxParams::* whole = nullptr;
};

constexpr StemField number(const char* key, float StemFxParams::* member) { return { key, member, nullptr, nullptr }; }
constexpr StemField flag(const char* key, bool StemFxParams::* member) { return { key, nullptr, member, nullptr }; }
constexpr StemField whole(const char* key, int StemFxParams::* member) { return { key, nullptr, nullptr, member }; }

using P = StemFxParams;

constexpr std::array<StemField, 8> knobFields { {
    flag("enabled", &P::enabled),
    number("eqLow", &P::eqLow),
    number("eqMid", &P::eqMid),
    number("eqHigh", &P::eqHigh),
    number("comp", &P::comp),
    number("delay", &P::delay),
    number("reverb", &P::reverb),
    number("limit", &P::limit),
} };

// The detailed settings in their stored order.
constexpr std::array<StemField, 43> detailFields { {
    number("compThresh", &P::compThresh),
    number("compRatio", &P::compRatio),
    number("compAttack", &P::compAttack),
    number("compRelease", &P::compRelease),
    number("compMakeup", &P::compMakeup),
    number("compKnee", &P::compKnee),
    number("compMix", &P::compMix),
    flag("compBypass", &P::compBypass),
    number("delayTime", &P::delayTime),
    number("delayFeedback", &P::delayFeedback),
    number("delayMix", &P::delayMix),
    flag("delaySync", &P::delaySync),
    whole("delayDivision", &P::delayDivision),
    number("delayWidth", &P::delayWidth),
    flag("delayPingPong", &P::delayPingPong),
    number("delayLowCut", &P::delayLowCut),
    number("delayHighCut", &P::delayHighCut),
    number("delayOutputDb", &P::delayOutputDb),
    flag("delayBypass", &P::delayBypass),
    number("reverbRoom", &P::reverbRoom),
    number("reverbDamp", &P::reverbDamp),
    number("reverbWet", &P::reverbWet),
    whole("reverbType", &P::reverbType),
    number("reverbPreDelayMs", &P::reverbPreDelayMs),
    flag("reverbSync", &P::reverbSync),
    whole("reverbDivision", &P::reverbDivision),
    number("reverbDecaySec", &P::reverbDecaySec),
    number("reverbLowCut", &P::reverbLowCut),
    number("reverbHighCut", &P::reverbHighCut),
    number("reverbWidth", &P::reverbWidth),
    number("reverbEarly", &P::reverbEarly),
    number("reverbOutputDb", &P::reverbOutputDb),
    flag("reverbBypass", &P::reverbBypass),
    number("limitThresh", &P::limitThresh),
    number("limitCeil", &P::limitCeil),
    number("limitInput", &P::limitInput),
    number("limitRelease", &P::limitRelease),
    number("limitLookahead", &P::limitLookahead),
    number("limitStereoLink", &P::limitStereoLink),
    flag("limitTruePeak", &P::limitTruePeak),
    number("limitOutputDb", &P::limitOutputDb),
    flag("limitBypass", &P::limitBypass),
    flag("limitAutoRelease", &P::limitAutoRelease),
} };

void writeField(juce::ValueTree& tree, const StemField& field, const StemFxParams& p)
{
    if (field.number != nullptr)
        tree.setProperty(field.key, treevalues::storable(p.*field.number, StemFxParams {}.*field.number), nullptr);
    else if (field.flag != nullptr)
        tree.setProperty(field.key, p.*field.flag, nullptr);
    else if (field.whole != nullptr)
        tree.setProperty(field.key, p.*field.whole, nullptr);
}

// The member's present value is the fallback, so a key the tree lacks leaves the setting alone.
// The state p arrives in therefore matters: readStem passes fresh defaults.
void readField(const juce::ValueTree& tree, const StemField& field, StemFxParams& p)
{
    if (field.number != nullptr)
        p.*field.number = readFloat(tree, field.key, p.*field.number);
    else if (field.flag != nullptr)
        p.*field.flag = readBool(tree, field.key, p.*field.flag);
    else if (field.whole != nullptr)
        p.*field.whole = readInt(tree, field.key, p.*field.whole);
}

// Reading finds the channel by "id"; "name" and "numEqBands" aren't read back, as the bands are
// counted from the children. Since compThresh is among the details, a tree written here takes the
// detailed path in readStem.
juce::ValueTree stemTree(const StemFxParams& p, int channel)
{
    juce::ValueTree t(stemType);
    t.setProperty("id", channel, nullptr);
    t.setProperty("name", stemName(channel), nullptr);
    for (const auto& field : knobFields)
        writeField(t, field, p);
    for (const auto& field : detailFields)
        writeField(t, field, p);
    int count = bandsToWrite(p.eq);
    t.setProperty("numEqBands", count, nullptr);
    t.setProperty("eqBypass", p.eq.bypass, nullptr);
    addBands(t, p.eq, count);
    return t;
}

void readDetails(StemFxParams& p, const juce::ValueTree& t)
{
    // Has to run before the input gain is derived, which needs the threshold just read: -6.5 gives
    // (-0.5 + 6.5) * 1.5 = 9 dB, while -20 gives 29.25 and is held at 18.
    for (const auto& field : detailFields)
        readField(t, field, p);
    // Trees from before the input gain stored only a threshold; its depth becomes the drive.
    if (!t.hasProperty("limitInput"))
        p.limitInput = clampSetting((-0.5f - p.limitThresh) * 1.5f, -12.0f, 18.0f);
    p.eq.bypass = readBool(t, "eqBypass", false);
    p.eq.numBands = readBands(p.eq.bands, t);
}

bool hasBandChild(const juce::ValueTree& tree)
{
    return tree.getChildWithName(eqBandType).isValid();
}

StemFxParams readStem(const juce::ValueTree& t)
{
    StemFxParams p;
    for (const auto& field : knobFields)
        readField(t, field, p);

    // Either sign is enough to call a tree detailed, so a hand-made one with a band but no
    // compThresh still has its bands read. With neither, the details come from the knobs.
    if (!t.hasProperty("compThresh") && !hasBandChild(t))
    {
        stemFxFromKnobs(p);
        return p;
    }
    // The band count settled here picks the direction: with bands, the knob positions are worked
    // out from the details; without, stemFxFromKnobs runs as it does for a knob-only tree.
    readDetails(p, t);
    if (p.eq.numBands >= 1)
        stemFxKnobPositions(p);
    else
        stemFxFromKnobs(p);
    return p;
}
} // namespace

void writeStemMixFx(juce::ValueTree& out, const StemFxParams params[stemChannelCount])
{
    out = juce::ValueTree(stemMixFxType);
    for (int channel = 0; channel < stemChannelCount; ++channel)
        out.appendChild(stemTree(params[channel], channel), nullptr);
}

void readStemMixFx(StemFxParams params[stemChannelCount], const juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType(stemMixFxType))
        return;
    for (const auto& child : tree)
    {
        if (!child.hasType(stemType))
            continue;
        // A missing id becomes -1 and is skipped like any other number outside the array.
        int channel = readInt(child, "id", -1);
        if (channel < 0 || channel >= stemChannelCount)
            continue;
        // Replaces the channel whole: settings the child lacks become defaults, not the channel's
        // earlier values. If two children share an id, the later one wins.
        params[channel] = readStem(child);
    }
}

void writeEqTree(juce::ValueTree& out, const ParametricEqState& state, const juce::Identifier& typeName)
{
    out = juce::ValueTree(typeName);
    int count = bandsToWrite(state);
    out.setProperty("bypass", state.bypass, nullptr);
    out.setProperty("numBands", count, nullptr);
    addBands(out, state, count);
}

void readEqTree(ParametricEqState& state, const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;
    ParametricEqState read;
    read.bypass = readBool(tree, "bypass", false);
    // Carries the present bands over, so entries past those the tree gives keep their values;
    // readBands overwrites from the front only.
    std::copy(std::begin(state.bands), std::end(state.bands), read.bands);
    read.numBands = readBands(read.bands, tree);
    // A tree without a single band gives a default state, so its bypass flag is dropped along with
    // the old bands.
    state = read.numBands == 0 ? ParametricEqState {} : read;
}
