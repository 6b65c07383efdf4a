/*
 * Pins down the parameter layout that hosts and saved sessions depend on: ids and their order, the
 * tempo range, the choice lists and the skewed knobs. Each test builds a ParameterHost, which
 * creates the layout as a processor would, and asks the resulting parameters through JUCE's own
 * classes.
 */
#include "parameter-host.h"

#include <gtest/gtest.h>

namespace
{
// The index must lie inside the parameter list and name a RangedAudioParameter, since the cast is
// dereferenced directly. The reference lives as long as the host.
const juce::RangedAudioParameter& parameterAt(const ParameterHost& host, int index)
{
    return *dynamic_cast<const juce::RangedAudioParameter*>(host.getParameters()[index]);
}
} // namespace

TEST(ParameterLayout, hostsSeeTheSixtyFiveParametersInTheirFixedOrder)
{
    // Hosts and saved automation address parameters by index.
    const std::vector<juce::String> expectedIds {
        "followHost", "bpm", "gain", "hatMix", "fxOn", "fxEqLow", "fxEqMid", "fxEqHigh", "fxComp", "fxDelay",
        "fxReverb", "fxLimit", "fxEqLowFreq", "fxEqLowGain", "fxEqLowQ", "fxEqMidFreq", "fxEqMidGain", "fxEqMidQ",
        "fxEqHighFreq", "fxEqHighGain", "fxEqHighQ", "fxCompThresh", "fxCompRatio", "fxCompAttack", "fxCompRelease",
        "fxCompMakeup", "fxCompKnee", "fxCompMix", "fxCompBypass", "fxDelayTime", "fxDelayFeedback", "fxDelayMix",
        "fxDelaySync", "fxDelayDivision", "fxDelayWidth", "fxDelayPingPong", "fxDelayLowCut", "fxDelayHighCut",
        "fxDelayOutput", "fxDelayBypass", "fxReverbType", "fxReverbPreDelay", "fxReverbSync", "fxReverbDivision",
        "fxReverbDecay", "fxReverbRoom", "fxReverbDamp", "fxReverbLowCut", "fxReverbHighCut", "fxReverbWidth",
        "fxReverbEarly", "fxReverbWet", "fxReverbOutput", "fxReverbBypass", "fxLimitInput", "fxLimitCeiling",
        "fxLimitRelease", "fxLimitLookahead", "fxLimitStereoLink", "fxLimitTruePeak", "fxLimitOutput",
        "fxLimitBypass", "fxLimitAutoRelease", "fxLimitThresh", "fxTone",
    };
    ParameterHost host;
    // The size is asserted first so that the loop stays inside both lists.
    ASSERT_EQ(host.getParameters().size(), 65);
    for (int index = 0; index < 65; ++index)
    {
        const auto& parameter = parameterAt(host, index);
        EXPECT_EQ(parameter.paramID, expectedIds[static_cast<size_t>(index)]) << index;
        // JUCE orders Audio Unit parameters by this hint as well, so another value could change
        // the order some hosts see.
        EXPECT_EQ(parameter.getVersionHint(), 1) << parameter.paramID;
        EXPECT_EQ(parameter.getLabel(), juce::String()) << parameter.paramID;
    }
    // The type name becomes the root tag of the saved XML and so is part of the stored format.
    EXPECT_EQ(host.parameters.copyState().getType().toString(), "PARAMS");
}

TEST(ParameterLayout, theTempoIsAWholeBpmFromSixtyToTwoHundred)
{
    ParameterHost host;
    // The cast is itself a check: it gives null unless the tempo is an integer parameter.
    const auto* tempo = dynamic_cast<juce::AudioParameterInt*>(host.parameters.getParameter("bpm"));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->getName(100), "BPM");
    EXPECT_EQ(tempo->getRange().getStart(), 60);
    EXPECT_EQ(tempo->getRange().getEnd(), 200);
    EXPECT_EQ(tempo->get(), 140);
    // A request above the range ends at its upper limit instead of being dropped.
    host.set("bpm", 500.0f);
    EXPECT_EQ(tempo->get(), 200);
}

TEST(ParameterLayout, theDivisionsAndTheReverbTypeAreChoicesWithTheirDefaults)
{
    // The item count, the default and the last entry are checked together. An entry added, removed
    // or moved to the end shows up without the whole list being repeated here.
    struct ChoiceCase
    {
        const char* id;
        int items;
        const char* defaultItem;
        const char* lastItem;
    };
    const std::vector<ChoiceCase> cases {
        { "fxDelayDivision", 14, "1/8", "1/16 T" },
        { "fxReverbDivision", 12, "1/32", "1/8 T" },
        { "fxReverbType", 6, "ROOM", "SPRING" },
    };
    ParameterHost host;
    for (const auto& c : cases)
    {
        const auto* parameter = dynamic_cast<juce::AudioParameterChoice*>(host.parameters.getParameter(c.id));
        ASSERT_NE(parameter, nullptr) << c.id;
        EXPECT_EQ(parameter->choices.size(), c.items) << c.id;
        EXPECT_EQ(parameter->getCurrentChoiceName(), c.defaultItem) << c.id;
        // StringArray gives an empty string for an index past its end, so a list that is too short
        // fails this comparison.
        EXPECT_EQ(parameter->choices[c.items - 1], c.lastItem) << c.id;
    }
}

TEST(ParameterLayout, frequenciesAndTimesSpreadOverTheirKnobWithASkew)
{
    // With k = 0.5, for example, the middle lies at 0.5^2 = 0.25 of the span, so the low values
    // get more of the knob's travel.
    struct SkewCase
    {
        const char* id;
        float atHalfTurn;
    };
    // A skew k puts the middle of the knob at start + span * 0.5^(1/k), snapped to the interval.
    const std::vector<SkewCase> cases {
        { "fxEqLowFreq", 121.3f },
        { "fxDelayHighCut", 4359.0f },
        { "fxCompRelease", 142.3f },
    };
    ParameterHost host;
    for (const auto& c : cases)
    {
        const auto* parameter = host.parameters.getParameter(c.id);
        ASSERT_NE(parameter, nullptr) << c.id;
        // convertFrom0to1 applies the skew and the snapping, so this is the value a host gets with
        // the knob at its middle.
        EXPECT_NEAR(parameter->convertFrom0to1(0.5f), c.atHalfTurn, 0.05f) << c.id;
    }
}
