/*
 * Converts per-stem effect settings and single parametric EQ states to juce::ValueTree and back.
 * Writers store one property per field and one "EqBand" child per band; readers look up the same
 * names, passing numbers and flags through typedValue so that live trees and trees loaded from XML
 * share one path. Missing values fall back to defaults instead of failing the load, and a stem
 * with neither detail settings nor bands is rebuilt from its knob values. Property names are the
 * only link between the two directions, so a rename has to be made in both.
 */
#include "engine/mix-fx-trees.h"

#include "engine/fx-settings.h"
#include "genres/json-values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
const juce::Identifier stemMixFxType { "StemMixFx" };
const juce::Identifier stemType { "Stem" };
const juce::Identifier eqBandType { "EqBand" };

// Indexed by EqBand::type when writing, so the order has to follow the eqtype numbering; otherwise
// a band would read back as a different type.
constexpr std::array<const char*, 6> bandTypeNames { "peak", "lowshelf", "highshelf", "lowpass", "highpass", "notch" };

struct BandTypeSpelling
{
    const char* text;
    int type;
};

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

// Trees loaded from XML hold every property as text; numbers and flags are taken from the text
// when it holds one, and anything else counts as missing.
juce::var typedValue(const juce::var& value)
{
    if (!value.isString())
        return value;
    juce::String text = value.toString().trim();
    if (text.equalsIgnoreCase("true"))
        return true;
    if (text.equalsIgnoreCase("false"))
        return false;
    if (text.isEmpty())
        return {};
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    // strtod must consume the whole text: "12.5" gives 12.5, while "12dB" stops at the "d" and
    // counts as missing. start points into text's own storage, so text must stay alive and
    // unchanged until end has been checked.
    double number = std::strtod(start, &end);
    if (end == start || *end != '\0')
        return {};
    return number;
}

float readFloat(const juce::ValueTree& tree, const char* name, float fallback)
{
    return jsonvalues::toFloat(typedValue(tree.getProperty(name)), fallback);
}

int readInt(const juce::ValueTree& tree, const char* name, int fallback)
{
    return jsonvalues::toInt(typedValue(tree.getProperty(name)), fallback);
}

// A native flag goes on to toBool, while the XML text "1" arrives as 1.0 and gives true. strtod
// also accepts "nan" and "inf", which the finite check turns into the fallback.
bool readBool(const juce::ValueTree& tree, const char* name, bool fallback)
{
    juce::var value = typedValue(tree.getProperty(name));
    // XML stores flags as the text "1" or "0", which reads back as a number.
    if (value.isDouble())
        return std::isfinite(static_cast<double>(value)) ? static_cast<double>(value) != 0.0 : fallback;
    return jsonvalues::toBool(value).value_or(fallback);
}

// "peak" has no entry in the spellings table and needs none: whatever is not listed there becomes
// a bell.
int bandTypeFromName(const juce::String& name)
{
    juce::String lower = name.toLowerCase();
    for (const auto& spelling : bandTypeSpellings)
        if (lower == spelling.text)
            return spelling.type;
    return eqtype::bell;
}

// Inverse of slopeDbPerOctave: 12, 24 and 48 give 0, 1 and 2. Values in between round down, so 36
// gives 1, and anything below 24, negatives included, gives 0.
int slopeFromDbPerOctave(int dbPerOctave)
{
    if (dbPerOctave >= 48)
        return 2;
    return dbPerOctave >= 24 ? 1 : 0;
}

juce::ValueTree bandTree(const EqBand& band, int index)
{
    // An out-of-range type or slope is written as entry 0 of its table, which keeps the lookups
    // below within bounds; a slope index of 5, for instance, is saved as 12 dB per octave.
    bool knownType = band.type >= 0 && band.type < static_cast<int>(bandTypeNames.size());
    bool knownSlope = band.slope >= 0 && band.slope < static_cast<int>(slopeDbPerOctave.size());
    juce::ValueTree tree(eqBandType);
    tree.setProperty("i", index, nullptr);
    tree.setProperty("type", bandTypeNames[knownType ? static_cast<size_t>(band.type) : 0], nullptr);
    tree.setProperty("freq", static_cast<double>(band.freq), nullptr);
    tree.setProperty("gain", static_cast<double>(band.gain), nullptr);
    tree.setProperty("q", static_cast<double>(band.q), nullptr);
    tree.setProperty("slope", slopeDbPerOctave[knownSlope ? static_cast<size_t>(band.slope) : 0], nullptr);
    tree.setProperty("bypass", band.bypass, nullptr);
    return tree;
}

// An "EqBand" without properties becomes an active peak at 1000 Hz with gain 0, q 0.7 and 12 dB
// per octave. The clamp runs last so that it sees the values taken from the tree.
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
        // Tested before the write, so a surplus band is dropped rather than stored past the array.
        // Children of other types take no slot, and slots beyond the returned count are left as
        // they were.
        if (count == maxEqBands)
            break;
        if (child.hasType(eqBandType))
            bands[count++] = readBand(child);
    }
    return count;
}

// count indexes state.bands directly and must not exceed maxEqBands; both callers take it from
// bandsToWrite.
void addBands(juce::ValueTree& tree, const ParametricEqState& state, int count)
{
    for (int i = 0; i < count; ++i)
        tree.appendChild(bandTree(state.bands[i], i), nullptr);
}

int bandsToWrite(const ParametricEqState& state)
{
    return std::clamp(state.numBands, 0, maxEqBands);
}

// Names here must match those in readStem and readDetails, because a property spelled differently
// would silently load as its default. "name" is not read back; "id" decides the channel on
// loading.
juce::ValueTree stemTree(const StemFxParams& p, int channel)
{
    juce::ValueTree t(stemType);
    auto number = [&t](const char* name, float value) { t.setProperty(name, static_cast<double>(value), nullptr); };
    auto flag = [&t](const char* name, bool value) { t.setProperty(name, value, nullptr); };
    auto whole = [&t](const char* name, int value) { t.setProperty(name, value, nullptr); };

    whole("id", channel);
    t.setProperty("name", stemName(channel), nullptr);
    flag("enabled", p.enabled);
    number("eqLow", p.eqLow);
    number("eqMid", p.eqMid);
    number("eqHigh", p.eqHigh);
    number("comp", p.comp);
    number("delay", p.delay);
    number("reverb", p.reverb);
    number("limit", p.limit);
    number("compThresh", p.compThresh);
    number("compRatio", p.compRatio);
    number("compAttack", p.compAttack);
    number("compRelease", p.compRelease);
    number("compMakeup", p.compMakeup);
    number("compKnee", p.compKnee);
    number("compMix", p.compMix);
    flag("compBypass", p.compBypass);
    number("delayTime", p.delayTime);
    number("delayFeedback", p.delayFeedback);
    number("delayMix", p.delayMix);
    flag("delaySync", p.delaySync);
    whole("delayDivision", p.delayDivision);
    number("delayWidth", p.delayWidth);
    flag("delayPingPong", p.delayPingPong);
    number("delayLowCut", p.delayLowCut);
    number("delayHighCut", p.delayHighCut);
    number("delayOutputDb", p.delayOutputDb);
    flag("delayBypass", p.delayBypass);
    number("reverbRoom", p.reverbRoom);
    number("reverbDamp", p.reverbDamp);
    number("reverbWet", p.reverbWet);
    whole("reverbType", p.reverbType);
    number("reverbPreDelayMs", p.reverbPreDelayMs);
    flag("reverbSync", p.reverbSync);
    whole("reverbDivision", p.reverbDivision);
    number("reverbDecaySec", p.reverbDecaySec);
    number("reverbLowCut", p.reverbLowCut);
    number("reverbHighCut", p.reverbHighCut);
    number("reverbWidth", p.reverbWidth);
    number("reverbEarly", p.reverbEarly);
    number("reverbOutputDb", p.reverbOutputDb);
    flag("reverbBypass", p.reverbBypass);
    number("limitThresh", p.limitThresh);
    number("limitCeil", p.limitCeil);
    number("limitInput", p.limitInput);
    number("limitRelease", p.limitRelease);
    number("limitLookahead", p.limitLookahead);
    number("limitStereoLink", p.limitStereoLink);
    flag("limitTruePeak", p.limitTruePeak);
    number("limitOutputDb", p.limitOutputDb);
    flag("limitBypass", p.limitBypass);
    flag("limitAutoRelease", p.limitAutoRelease);
    int count = bandsToWrite(p.eq);
    // Readers count the "EqBand" children and do not consult this number.
    whole("numEqBands", count);
    flag("eqBypass", p.eq.bypass);
    addBands(t, p.eq, count);
    return t;
}

// The three helpers pass the field's present value as the fallback, so a property the tree lacks
// leaves the default that StemFxParams started with.
void readDetails(StemFxParams& p, const juce::ValueTree& t)
{
    auto number = [&t](const char* name, float& field) { field = readFloat(t, name, field); };
    auto flag = [&t](const char* name, bool& field) { field = readBool(t, name, field); };
    auto whole = [&t](const char* name, int& field) { field = readInt(t, name, field); };

    number("compThresh", p.compThresh);
    number("compRatio", p.compRatio);
    number("compAttack", p.compAttack);
    number("compRelease", p.compRelease);
    number("compMakeup", p.compMakeup);
    number("compKnee", p.compKnee);
    number("compMix", p.compMix);
    flag("compBypass", p.compBypass);
    number("delayTime", p.delayTime);
    number("delayFeedback", p.delayFeedback);
    number("delayMix", p.delayMix);
    flag("delaySync", p.delaySync);
    whole("delayDivision", p.delayDivision);
    number("delayWidth", p.delayWidth);
    flag("delayPingPong", p.delayPingPong);
    number("delayLowCut", p.delayLowCut);
    number("delayHighCut", p.delayHighCut);
    number("delayOutputDb", p.delayOutputDb);
    flag("delayBypass", p.delayBypass);
    number("reverbRoom", p.reverbRoom);
    number("reverbDamp", p.reverbDamp);
    number("reverbWet", p.reverbWet);
    whole("reverbType", p.reverbType);
    number("reverbPreDelayMs", p.reverbPreDelayMs);
    flag("reverbSync", p.reverbSync);
    whole("reverbDivision", p.reverbDivision);
    number("reverbDecaySec", p.reverbDecaySec);
    number("reverbLowCut", p.reverbLowCut);
    number("reverbHighCut", p.reverbHighCut);
    number("reverbWidth", p.reverbWidth);
    number("reverbEarly", p.reverbEarly);
    number("reverbOutputDb", p.reverbOutputDb);
    flag("reverbBypass", p.reverbBypass);
    number("limitThresh", p.limitThresh);
    number("limitCeil", p.limitCeil);
    // Trees from before the input gain stored only a threshold; its depth becomes the drive.
    float inputFromThreshold = clampSetting((-0.5f - p.limitThresh) * 1.5f, -12.0f, 18.0f);
    // Needs limitThresh from above, so the two reads must stay in this order. A threshold of -6.5
    // without a stored input gain gives (-0.5 + 6.5) * 1.5 = 9, and thresholds of -12.5 or lower
    // reach the cap of 18.
    p.limitInput = readFloat(t, "limitInput", inputFromThreshold);
    number("limitRelease", p.limitRelease);
    number("limitLookahead", p.limitLookahead);
    number("limitStereoLink", p.limitStereoLink);
    flag("limitTruePeak", p.limitTruePeak);
    number("limitOutputDb", p.limitOutputDb);
    flag("limitBypass", p.limitBypass);
    flag("limitAutoRelease", p.limitAutoRelease);
    flag("eqBypass", p.eq.bypass);
    p.eq.numBands = readBands(p.eq.bands, t);
}

bool hasBandChild(const juce::ValueTree& tree)
{
    return tree.getChildWithName(eqBandType).isValid();
}

StemFxParams readStem(const juce::ValueTree& t)
{
    StemFxParams p;
    p.enabled = readBool(t, "enabled", true);
    p.eqLow = readFloat(t, "eqLow", 0.5f);
    p.eqMid = readFloat(t, "eqMid", 0.5f);
    p.eqHigh = readFloat(t, "eqHigh", 0.5f);
    p.comp = readFloat(t, "comp", 0.0f);
    p.delay = readFloat(t, "delay", 0.0f);
    p.reverb = readFloat(t, "reverb", 0.0f);
    p.limit = readFloat(t, "limit", 0.0f);

    // stemTree writes "compThresh" for every stem, so its absence together with a lack of bands
    // marks a tree that holds only knob values. The knobs have to be read before this point, as
    // stemFxFromKnobs works from them.
    if (!t.hasProperty("compThresh") && !hasBandChild(t))
    {
        stemFxFromKnobs(p);
        return p;
    }
    readDetails(p, t);
    // Both calls come after readDetails and work on the filled p. Without a single band the stem
    // goes the same way as a knob-only tree.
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

// Merges into params: an invalid or foreign tree changes nothing, and channels without a "Stem"
// child keep their settings. When two children share an id, the later one wins.
void readStemMixFx(StemFxParams params[stemChannelCount], const juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType(stemMixFxType))
        return;
    for (const auto& child : tree)
    {
        if (!child.hasType(stemType))
            continue;
        // The -1 fallback makes a stem without an id fail the range check and be skipped.
        int channel = readInt(child, "id", -1);
        if (channel < 0 || channel >= stemChannelCount)
            continue;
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

// The tree's type is not checked, since writeEqTree lets its caller choose the name. An invalid
// tree leaves state untouched.
void readEqTree(ParametricEqState& state, const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;
    ParametricEqState read;
    read.bypass = readBool(tree, "bypass", false);
    // Slots past the loaded count keep the bands state had: loading two bands over five replaces
    // slots 0 and 1 and leaves 2 to 4 in place, outside numBands.
    std::copy(std::begin(state.bands), std::end(state.bands), read.bands);
    read.numBands = readBands(read.bands, tree);
    // A tree without bands resets everything to defaults, including the bypass flag just read.
    state = read.numBands == 0 ? ParametricEqState {} : read;
}
