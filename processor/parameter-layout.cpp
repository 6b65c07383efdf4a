/*
 * Describes every parameter as one row of a constant table and turns the rows into JUCE parameter
 * objects. The small row builders fill in the fields their kind needs, makeParameter picks the
 * JUCE class from the row's kind, and createParameterLayout adds the results in table order. That
 * order is what hosts index by, so moving a row changes which parameter a host addresses.
 */
#include "processor/parameter-layout.h"

#include <span>

namespace processorparameters
{
namespace
{
// Selects the JUCE parameter class in makeParameter: bool, int, float or choice.
enum class ParameterKind
{
    toggle,
    tempo,
    number,
    choice,
};

// One line of the table. Which fields count depends on kind: a toggle uses only the default, a
// tempo also its limits, a number the whole range and a choice its items and default index.
struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;
    // The plain default: 0 or 1 for a toggle, the item index for a choice.
    float defaultValue = 0.0f;
    // Only a view, so the items must outlive the row; the arrays below do, being constants at
    // namespace scope.
    std::span<const char* const> choices {};
};

// The parameter's value is the index into this list, so reordering it changes what a saved value
// means. A host sees index 3 of these 14 items as 3/13, so adding an item also shifts recorded
// automation.
constexpr std::array<const char*, 14> kDelayDivisions {
    "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/2 D", "1/4 D", "1/8 D", "1/16 D", "1/2 T", "1/4 T", "1/8 T", "1/16 T",
};

// The plain values run from short to long here, the reverse of the delay list, so an index from
// one list does not fit the other: index 1 is "1/32" here and "1/2" there.
constexpr std::array<const char*, 12> kReverbDivisions {
    "1/64", "1/32", "1/16", "1/8", "1/64 D", "1/32 D", "1/16 D", "1/8 D", "1/64 T", "1/32 T", "1/16 T", "1/8 T",
};

constexpr std::array<const char*, 6> kReverbTypes { "ROOM", "CHAMBER", "PLATE", "HALL", "AMBIENT", "SPRING" };

// Stores the default as 0 or 1, which makeParameter turns back into a bool by comparing it with 0.
constexpr ParameterRow toggle(const char* id, const char* name, bool defaultValue)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f };
}

// The skew bends the knob's travel: below 1 it gives the low end more room. For "fxDelayTime", 1
// to 2000 with skew 0.4, the half-way point is 1 + 1999 x 0.5^2.5, about 354 instead of 1000.
constexpr ParameterRow number(const char* id, const char* name, float start, float end, float interval, float skew,
                              float defaultValue)
{
    return { id, name, ParameterKind::number, start, end, interval, skew, defaultValue };
}

// The range numbers are placeholders that makeParameter does not read for a choice; the item count
// sets the real range. defaultIndex must lie inside items.
constexpr ParameterRow choice(const char* id, const char* name, std::span<const char* const> items, int defaultIndex)
{
    return { id, name, ParameterKind::choice, 0.0f, 1.0f, 1.0f, 1.0f, static_cast<float>(defaultIndex), items };
}

constexpr ParameterRow tempo(const char* id, const char* name, int defaultBpm)
{
    // The two int limits may stand in these braces without a cast because they are constants that
    // a float holds exactly; defaultBpm is a function argument and needs one.
    return { id, name, ParameterKind::tempo, kLowestBpm, kHighestBpm, 1.0f, 1.0f, static_cast<float>(defaultBpm) };
}

// The array size is fixed at kParameterCount. An extra row fails to compile, but a missing one
// leaves an empty row with a null id at the end, so the count and the rows must change together.
constexpr std::array<ParameterRow, kParameterCount> kParameterRows {
    toggle("followHost", "Follow Host Tempo", true),
    tempo("bpm", "BPM", 140),
    number("gain", "Volume", 0.0f, 1.5f, 0.01f, 1.0f, 0.95f),
    number("hatMix", "Hats", 0.0f, 1.2f, 0.01f, 1.0f, 0.7f),
    toggle("fxOn", "Mix FX", true),
    number("fxEqLow", "EQ Low", 0.0f, 1.0f, 0.01f, 1.0f, 0.55f),
    number("fxEqMid", "EQ Mid", 0.0f, 1.0f, 0.01f, 1.0f, 0.48f),
    number("fxEqHigh", "EQ High", 0.0f, 1.0f, 0.01f, 1.0f, 0.58f),
    number("fxComp", "Comp", 0.0f, 1.0f, 0.01f, 1.0f, 0.4f),
    number("fxDelay", "Delay", 0.0f, 1.0f, 0.01f, 1.0f, 0.12f),
    number("fxReverb", "Reverb", 0.0f, 1.0f, 0.01f, 1.0f, 0.18f),
    number("fxLimit", "Limit", 0.0f, 1.0f, 0.01f, 1.0f, 0.55f),
    number("fxEqLowFreq", "EQ Low Freq", 40.0f, 500.0f, 0.1f, 0.4f, 180.0f),
    number("fxEqLowGain", "EQ Low Gain", -18.0f, 18.0f, 0.01f, 1.0f, 0.8f),
    number("fxEqLowQ", "EQ Low Q", 0.1f, 4.0f, 0.01f, 1.0f, 0.7f),
    number("fxEqMidFreq", "EQ Mid Freq", 200.0f, 6000.0f, 0.1f, 0.4f, 1200.0f),
    number("fxEqMidGain", "EQ Mid Gain", -18.0f, 18.0f, 0.01f, 1.0f, -0.24f),
    number("fxEqMidQ", "EQ Mid Q", 0.1f, 8.0f, 0.01f, 1.0f, 0.8f),
    number("fxEqHighFreq", "EQ High Freq", 1500.0f, 16000.0f, 0.1f, 0.4f, 3200.0f),
    number("fxEqHighGain", "EQ High Gain", -18.0f, 18.0f, 0.01f, 1.0f, 1.12f),
    number("fxEqHighQ", "EQ High Q", 0.1f, 4.0f, 0.01f, 1.0f, 0.7f),
    number("fxCompThresh", "Comp Threshold", -48.0f, 0.0f, 0.01f, 1.0f, -13.2f),
    number("fxCompRatio", "Comp Ratio", 1.0f, 20.0f, 0.01f, 1.0f, 3.8f),
    number("fxCompAttack", "Comp Attack", 0.1f, 100.0f, 0.01f, 0.4f, 8.0f),
    number("fxCompRelease", "Comp Release", 5.0f, 1000.0f, 0.1f, 0.35f, 152.0f),
    number("fxCompMakeup", "Comp Makeup", 0.0f, 24.0f, 0.01f, 1.0f, 1.6f),
    number("fxCompKnee", "Comp Knee", 0.0f, 24.0f, 0.01f, 1.0f, 6.0f),
    number("fxCompMix", "Comp Mix", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f),
    toggle("fxCompBypass", "Comp Bypass", false),
    number("fxDelayTime", "Delay Time", 1.0f, 2000.0f, 0.1f, 0.4f, 375.0f),
    number("fxDelayFeedback", "Delay Feedback", 0.0f, 0.95f, 0.01f, 1.0f, 0.26f),
    number("fxDelayMix", "Delay Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.05f),
    toggle("fxDelaySync", "Delay Sync", false),
    choice("fxDelayDivision", "Delay Division", kDelayDivisions, 3),
    number("fxDelayWidth", "Delay Width", 0.0f, 1.5f, 0.01f, 1.0f, 1.0f),
    toggle("fxDelayPingPong", "Delay Ping Pong", false),
    number("fxDelayLowCut", "Delay Low Cut", 0.0f, 2000.0f, 1.0f, 0.4f, 0.0f),
    number("fxDelayHighCut", "Delay High Cut", 1000.0f, 20000.0f, 1.0f, 0.4f, 20000.0f),
    number("fxDelayOutput", "Delay Output", -12.0f, 6.0f, 0.01f, 1.0f, 0.0f),
    toggle("fxDelayBypass", "Delay Bypass", false),
    choice("fxReverbType", "Reverb Type", kReverbTypes, 0),
    number("fxReverbPreDelay", "Reverb Pre-Delay", 0.0f, 250.0f, 0.1f, 0.4f, 12.0f),
    toggle("fxReverbSync", "Reverb Pre-Delay Sync", false),
    choice("fxReverbDivision", "Reverb Pre-Delay Div", kReverbDivisions, 1),
    number("fxReverbDecay", "Reverb Decay", 0.1f, 20.0f, 0.01f, 0.35f, 1.6f),
    number("fxReverbRoom", "Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.45f),
    number("fxReverbDamp", "Reverb Damping", 0.0f, 1.0f, 0.01f, 1.0f, 0.45f),
    number("fxReverbLowCut", "Reverb Low Cut", 0.0f, 2000.0f, 1.0f, 0.4f, 80.0f),
    number("fxReverbHighCut", "Reverb High Cut", 1000.0f, 20000.0f, 1.0f, 0.4f, 12000.0f),
    number("fxReverbWidth", "Reverb Width", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f),
    number("fxReverbEarly", "Reverb Early Reflections", 0.0f, 1.0f, 0.01f, 1.0f, 0.55f),
    number("fxReverbWet", "Reverb Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.1f),
    number("fxReverbOutput", "Reverb Output", -12.0f, 6.0f, 0.01f, 1.0f, 0.0f),
    toggle("fxReverbBypass", "Reverb Bypass", false),
    number("fxLimitInput", "Limit Input", -12.0f, 18.0f, 0.01f, 1.0f, 0.0f),
    number("fxLimitCeiling", "Limit Ceiling", -6.0f, 0.0f, 0.01f, 1.0f, -1.0f),
    number("fxLimitRelease", "Limit Release", 20.0f, 1000.0f, 0.1f, 0.35f, 100.0f),
    number("fxLimitLookahead", "Limit Lookahead", 0.0f, 10.0f, 0.01f, 1.0f, 1.5f),
    number("fxLimitStereoLink", "Limit Stereo Link", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f),
    toggle("fxLimitTruePeak", "Limit True Peak", true),
    number("fxLimitOutput", "Limit Output", -12.0f, 3.0f, 0.01f, 1.0f, 0.0f),
    toggle("fxLimitBypass", "Limit Bypass", false),
    toggle("fxLimitAutoRelease", "Limit Auto Release", false),
    number("fxLimitThresh", "Limit Threshold (Legacy)", -12.0f, 0.0f, 0.01f, 1.0f, -0.5f),
    number("fxTone", "Tone", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f),
};

// JUCE orders Audio Unit parameters by this version hint first, so a parameter added later needs a
// higher number to leave the existing ones in place.
constexpr int kParameterVersion = 1;

// Builds the parameter object for one row; the caller owns it until the layout takes it over.
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterRow& row)
{
    const juce::ParameterID id { row.id, kParameterVersion };
    switch (row.kind)
    {
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(id, row.name, row.defaultValue != 0.0f);
        case ParameterKind::tempo:
            // The limits and default come from ints, so casting them back from float loses
            // nothing.
            return std::make_unique<juce::AudioParameterInt>(id, row.name, static_cast<int>(row.start),
                                                             static_cast<int>(row.end),
                                                             static_cast<int>(row.defaultValue));
        case ParameterKind::choice:
        {
            // JUCE wants its own string list, so the names are copied out of the constant array.
            juce::StringArray items;
            for (const auto* item : row.choices)
                items.add(item);
            return std::make_unique<juce::AudioParameterChoice>(id, row.name, items,
                                                                static_cast<int>(row.defaultValue));
        }
        // Leaves the switch for the return below, so the function ends in a return whatever the
        // kind, and a compiler can still warn about a kind without a case.
        case ParameterKind::number:
            break;
    }
    // The default is given in plain units, such as -13.2 for "fxCompThresh", not as a 0 to 1
    // position.
    return std::make_unique<juce::AudioParameterFloat>(
        id, row.name, juce::NormalisableRange<float>(row.start, row.end, row.interval, row.skew), row.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Rows are added one by one in table order, which becomes the host's index order.
    for (const auto& row : kParameterRows)
        layout.add(makeParameter(row));
    return layout;
}
} // namespace processorparameters
