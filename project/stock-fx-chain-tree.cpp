/*
 * Converts a stock insert chain to a property tree and back through tables that pair each key with
 * a StemFxParams member and the limits it is held to. Writing and reading walk the same tables, so
 * a field added there is both stored and restored without further code. The equaliser goes through
 * writeEqTree and readEqTree instead, as its bands form an array. Reading starts from the stock
 * defaults, overlays what the tree holds, lets older limiter keys fill gaps, and last derives
 * limitThresh and the knob positions, which depend on everything read before them.
 */
#include "project/stock-fx-chain-tree.h"

#include "fx/fx-settings.h"
#include "project/mix-fx-trees.h"
#include "project/tree-values.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace
{
const juce::Identifier stockType { "Stock" };
const juce::Identifier eqType { "ParametricEq" };
const juce::Identifier limiterType { "Limiter" };

// Decides both which member pointer of a field is followed and how its value is limited. The two
// cut rules use the shared clamp functions and ignore the field's low and high.
enum class Rule
{
    flag,
    ordinary,
    index,
    lowCut,
    highCut,
};

// One stored value of a stage: exactly one member pointer is set, the one its rule names.
struct StockField
{
    const char* key;
    Rule rule;
    float StemFxParams::* number = nullptr;
    int StemFxParams::* whole = nullptr;
    bool StemFxParams::* flag = nullptr;
    float low = 0.0f;
    // For an index this is the last valid choice, inclusive. Flags and cuts leave both limits at
    // zero.
    float high = 0.0f;
};

using P = StemFxParams;

constexpr StockField ranged(const char* key, float P::* member, float low, float high)
{
    return { key, Rule::ordinary, member, nullptr, nullptr, low, high };
}
// Leaves low and high at zero, so heldNumber has to treat the cut rules apart: an ordinary range
// of 0 to 0 would leave no room for a frequency.
constexpr StockField cut(const char* key, Rule rule, float P::* member) { return { key, rule, member }; }
// The last index travels as a float to share the high member; integers this small are exact in a
// float, so casting back loses nothing.
constexpr StockField indexed(const char* key, int P::* member, int last)
{
    return { key, Rule::index, nullptr, member, nullptr, 0.0f, static_cast<float>(last) };
}
constexpr StockField onOff(const char* key, bool P::* member) { return { key, Rule::flag, nullptr, nullptr, member }; }

// The keys are the stored format: after a rename, existing trees would read as lacking that value
// and get its default. The order of entries affects only the order of writing, since reading looks
// up by key.
constexpr std::array<StockField, 8> compressorFields { {
    ranged("thresh", &P::compThresh, -48.0f, 0.0f),
    ranged("ratio", &P::compRatio, 1.0f, 20.0f),
    ranged("attack", &P::compAttack, 0.1f, 100.0f),
    ranged("release", &P::compRelease, 5.0f, 1000.0f),
    ranged("makeup", &P::compMakeup, 0.0f, 24.0f),
    ranged("knee", &P::compKnee, 0.0f, 24.0f),
    ranged("mix", &P::compMix, 0.0f, 1.0f),
    onOff("bypass", &P::compBypass),
} };

// Keys such as "mix", "width" and "lowCut" recur in other stages without clashing, because each
// stage has its own child tree.
constexpr std::array<StockField, 11> delayFields { {
    ranged("timeMs", &P::delayTime, 1.0f, 2000.0f),
    onOff("sync", &P::delaySync),
    indexed("division", &P::delayDivision, 13),
    ranged("feedback", &P::delayFeedback, 0.0f, 0.95f),
    ranged("mix", &P::delayMix, 0.0f, 1.0f),
    ranged("width", &P::delayWidth, 0.0f, 1.5f),
    onOff("pingPong", &P::delayPingPong),
    cut("lowCut", Rule::lowCut, &P::delayLowCut),
    cut("highCut", Rule::highCut, &P::delayHighCut),
    ranged("outputDb", &P::delayOutputDb, -12.0f, 6.0f),
    onOff("bypass", &P::delayBypass),
} };

// Several keys differ from their members here, such as "size" for reverbRoom and "mix" for
// reverbWet, so renaming a member must not touch its key.
constexpr std::array<StockField, 14> reverbFields { {
    indexed("type", &P::reverbType, 5),
    ranged("preDelayMs", &P::reverbPreDelayMs, 0.0f, 250.0f),
    onOff("sync", &P::reverbSync),
    indexed("division", &P::reverbDivision, 11),
    ranged("decaySec", &P::reverbDecaySec, 0.1f, 20.0f),
    ranged("size", &P::reverbRoom, 0.0f, 1.0f),
    ranged("damping", &P::reverbDamp, 0.0f, 1.0f),
    cut("lowCut", Rule::lowCut, &P::reverbLowCut),
    cut("highCut", Rule::highCut, &P::reverbHighCut),
    ranged("width", &P::reverbWidth, 0.0f, 1.0f),
    ranged("early", &P::reverbEarly, 0.0f, 1.0f),
    ranged("mix", &P::reverbWet, 0.0f, 1.0f),
    ranged("outputDb", &P::reverbOutputDb, -12.0f, 6.0f),
    onOff("bypass", &P::reverbBypass),
} };

// Named because readLegacyLimiter holds converted older values to the same limits as the table
// below.
constexpr float limiterInputLow = -12.0f;
constexpr float limiterInputHigh = 18.0f;
constexpr float limiterCeilingLow = -6.0f;
constexpr float limiterCeilingHigh = 0.0f;

constexpr std::array<StockField, 9> limiterFields { {
    ranged("inputDb", &P::limitInput, limiterInputLow, limiterInputHigh),
    ranged("ceilingDb", &P::limitCeil, limiterCeilingLow, limiterCeilingHigh),
    ranged("releaseMs", &P::limitRelease, 20.0f, 1000.0f),
    ranged("lookaheadMs", &P::limitLookahead, 0.0f, 10.0f),
    ranged("stereoLink", &P::limitStereoLink, 0.0f, 1.0f),
    onOff("truePeak", &P::limitTruePeak),
    ranged("outputDb", &P::limitOutputDb, -12.0f, 3.0f),
    onOff("bypass", &P::limitBypass),
    onOff("autoRelease", &P::limitAutoRelease),
} };

// The span does not own its fields; it may point at the tables because they live as long as the
// program.
struct Stage
{
    const char* type;
    std::span<const StockField> fields;
};

// Children are written in this order, after the equaliser. The limiter's name has to equal
// limiterType, through which the older keys are looked up in the same child.
const std::array<Stage, 4> stages { {
    { "Compressor", compressorFields },
    { "Delay", delayFields },
    { "Reverb", reverbFields },
    { "Limiter", limiterFields },
} };

constexpr float volumeLowDb = -24.0f;
constexpr float volumeHighDb = 12.0f;

// The older threshold and the drive map onto each other: -0.5 dB of threshold is no drive.
constexpr float restingThresholdDb = -0.5f;
constexpr float thresholdDepthPerDriveDb = 3.5f / 6.0f;

// Used for writing and reading alike, so both directions obey the same limits. Flags and indices
// are handled by the callers and do not get here.
float heldNumber(const StockField& field, float value)
{
    switch (field.rule)
    {
    case Rule::lowCut:
        return clampedLowCutHz(value);
    case Rule::highCut:
        return clampedHighCutHz(value);
    default:
        return clampSetting(value, field.low, field.high);
    }
}

int heldIndex(const StockField& field, int value)
{
    return std::clamp(value, 0, static_cast<int>(field.high));
}

// The rule is tested before any member is touched, since the pointers it does not name are null.
void writeField(juce::ValueTree& tree, const StockField& field, const StemFxParams& params)
{
    if (field.rule == Rule::flag)
        tree.setProperty(field.key, params.*field.flag, nullptr);
    else if (field.rule == Rule::index)
        tree.setProperty(field.key, heldIndex(field, params.*field.whole), nullptr);
    else
        tree.setProperty(field.key, static_cast<double>(heldNumber(field, params.*field.number)), nullptr);
}

// Any number (infinity included) narrowed to the float range first, so that the range rules
// decide where it ends.
float withinFloatRange(double value)
{
    // Converting a double beyond the float range is undefined behaviour, so the clamp must precede
    // the cast: 1e300 becomes the largest float, which a field's own range then lowers to its
    // high.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

// A missing value keeps what params already holds, so a partial tree changes only the settings it
// names.
void readField(const juce::ValueTree& tree, const StockField& field, StemFxParams& params)
{
    if (field.rule == Rule::flag)
    {
        params.*field.flag = treevalues::flag(tree, field.key, params.*field.flag);
        return;
    }
    if (field.rule == Rule::index)
    {
        params.*field.whole = treevalues::heldWhole(tree, field.key, params.*field.whole, 0, static_cast<int>(field.high));
        return;
    }
    if (const auto value = treevalues::number(tree, field.key))
        params.*field.number = heldNumber(field, withinFloatRange(*value));
}

// Each older key counts only when its newer counterpart is absent, so a tree holding both follows
// the newer one.
void readLegacyLimiter(const juce::ValueTree& limiter, StemFxParams& params)
{
    // A lower threshold becomes more input: -6.5 gives -0.5 + 6.5 = 6 dB, while -30 gives 29.5 and
    // is held to 18.
    const auto threshold = treevalues::number(limiter, "thresh");
    if (threshold.has_value() && !treevalues::number(limiter, "inputDb").has_value())
        params.limitInput = clampSetting(withinFloatRange(restingThresholdDb - *threshold), limiterInputLow, limiterInputHigh);

    const auto ceiling = treevalues::number(limiter, "ceiling");
    if (ceiling.has_value() && !treevalues::number(limiter, "ceilingDb").has_value())
        params.limitCeil = clampSetting(withinFloatRange(*ceiling), limiterCeilingLow, limiterCeilingHigh);
}

// Reads into a copy and takes over only the bypass and the bands in use; bands past the count keep
// their defaults.
void readEqualiser(const juce::ValueTree& tree, StemFxParams& params)
{
    ParametricEqState read = params.eq;
    readEqTree(read, tree.getChildWithName(eqType));
    params.eq.bypass = read.bypass;
    // Held before the copy because it is the number of bands copied.
    params.eq.numBands = std::clamp(read.numBands, 0, maxEqBands);
    std::copy_n(read.bands, params.eq.numBands, params.eq.bands);
}
} // namespace

juce::ValueTree writeStockFxChain(const StockChainSettings& chain)
{
    const StemFxParams& params = chain.params;
    juce::ValueTree tree(stockType);
    tree.setProperty("enabled", params.enabled, nullptr);
    tree.setProperty("gain", treevalues::storable(chain.volumeDb, 0.0), nullptr);

    juce::ValueTree eq;
    writeEqTree(eq, params.eq, eqType);
    tree.appendChild(eq, nullptr);

    for (const auto& stage : stages)
    {
        juce::ValueTree child(stage.type);
        for (const auto& field : stage.fields)
            writeField(child, field, params);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

StockChainSettings readStockFxChain(const juce::ValueTree& tree)
{
    StockChainSettings chain = defaultStockChain();
    StemFxParams& params = chain.params;
    params.enabled = treevalues::flag(tree, "enabled", true);
    chain.volumeDb = treevalues::heldFloat(tree, "gain", 0.0f, volumeLowDb, volumeHighDb);

    readEqualiser(tree, params);
    for (const auto& stage : stages)
    {
        // A tree without this child leaves the whole stage at its defaults.
        const juce::ValueTree child = tree.getChildWithName(stage.type);
        if (!child.isValid())
            continue;
        for (const auto& field : stage.fields)
            readField(child, field, params);
    }
    readLegacyLimiter(tree.getChildWithName(limiterType), params);

    // Computed after the older keys, which may have set limitInput. Input of 6 dB gives -0.5 - 3.5
    // = -4 dB and 18 gives -11; negative input counts as no drive and gives -0.5.
    params.limitThresh = restingThresholdDb - thresholdDepthPerDriveDb * std::max(params.limitInput, 0.0f);
    stemFxKnobPositions(params);
    return chain;
}
