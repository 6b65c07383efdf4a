/*
 * Feeds hand-made mouse and wheel events straight to a ParametricEqGraph and checks both what it
 * reports and what it writes to its own state. The fixture sizes the graph, loads three bands and
 * hooks up a CallbackLog, so a test can compare the order of callbacks as a list of strings.
 * Pointer positions are taken from the model's own mapping of a band to pixels, so they follow the
 * band as it moves. The EqGraphModel tests then check that mapping, the labels and the curves
 * without a component.
 */
#include "mixui/parametric-eq-graph.h"

#include "fx/eq-design.h"
#include "mixui/eq-graph-model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int graphWidth = 480;
constexpr int graphHeight = 220;

// The position is passed as the mouse-down position too, so the event's own drag offset is zero
// even when it stands for a drag. The length of a drag in these tests therefore has to come from
// the graph remembering where the press was.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, position, now, clicks, false);
}

juce::MouseWheelDetails wheel(float deltaY)
{
    // The braces zero the horizontal delta and the flags, which the struct does not initialise
    // itself.
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}

/** Every callback the graph made, in order. */
struct CallbackLog
{
    std::vector<juce::String> calls;
    // Moves and adds both write the frequency and gain, so these hold the values of whichever came
    // last.
    float lastFrequency = 0.0f;
    float lastGain = 0.0f;
    float lastQ = 0.0f;

    // The lambdas keep a pointer to this log, so it must stay at the same address for as long as
    // the graph may call back.
    void attach(ParametricEqGraph& graph)
    {
        graph.onBandMoved = [this](int band, float frequency, float gain) {
            calls.push_back("moved " + juce::String(band));
            lastFrequency = frequency;
            lastGain = gain;
        };
        graph.onBandQChanged = [this](int band, float q) {
            calls.push_back("q " + juce::String(band));
            lastQ = q;
        };
        graph.onBandSelected = [this](int band) { calls.push_back("selected " + juce::String(band)); };
        graph.onAddBand = [this](float frequency, float gain) {
            calls.push_back("add");
            lastFrequency = frequency;
            lastGain = gain;
        };
        graph.onBandReset = [this](int band) { calls.push_back("reset " + juce::String(band)); };
    }
};

// One band of each kind that matters here: a shelf and a bell, which have a gain to drag, and a
// low pass, whose node stays on the zero line.
struct EqGraphFixture : ::testing::Test
{
    ParametricEqGraph graph;
    CallbackLog log;

    void SetUp() override
    {
        graph.setSize(graphWidth, graphHeight);
        graph.state.numBands = 3;
        graph.state.bands[0] = { eqtype::lowShelf, 100.0f, 6.0f, 0.7f, 0, false };
        graph.state.bands[1] = { eqtype::bell, 1000.0f, -6.0f, 1.0f, 0, false };
        graph.state.bands[2] = { eqtype::lowPass, 8000.0f, 3.0f, 0.7f, 0, false };
        // Attached last, so the log is empty when a test body starts.
        log.attach(graph);
    }

    // Worked out afresh from the current state, so after a drag it gives the node's new place, not
    // the one the press was aimed at.
    juce::Point<float> node(int band) const { return eqNodePosition(graph.state.bands[band], graphWidth, graphHeight); }
};
} // namespace

TEST_F(EqGraphFixture, aPlainClickNearANodeSelectsItAndMovesItOnceToThePointer)
{
    // The offset is about 22.4 pixels long (the root of 400 + 100), inside the 28 pixel reach but
    // clearly off the node, so a jump to the pointer can be told from no move.
    const auto pointer = node(1) + juce::Point<float>(20.0f, 10.0f);
    graph.mouseDown(mouseAt(graph, pointer));
    graph.mouseUp(mouseAt(graph, pointer));
    // The single move comes from the press; the release at the same point adds no second one.
    EXPECT_EQ(log.calls, (std::vector<juce::String> { "selected 1", "moved 1" }));
    EXPECT_EQ(graph.selectedBand, 1);
    EXPECT_FLOAT_EQ(log.lastFrequency, eqGraphFrequencyAt(pointer.x, graphWidth));
    EXPECT_FLOAT_EQ(log.lastGain, eqGraphGainAt(pointer.y, graphHeight));
    EXPECT_FLOAT_EQ(graph.state.bands[1].freq, log.lastFrequency);
    EXPECT_NEAR(node(1).getDistanceFrom(pointer), 0.0f, 0.01f);
}

// The reach is exclusive: a distance of 28 misses while 27.9 still finds band 1.
TEST_F(EqGraphFixture, aClickTwentyEightPixelsAwayHitsNothing)
{
    graph.mouseDown(mouseAt(graph, node(1) + juce::Point<float>(0.0f, 28.0f)));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(graph.findBandAt(node(1) + juce::Point<float>(0.0f, 27.9f)), 1);
}

TEST_F(EqGraphFixture, aModifierDragChangesQDoublingPerSixtyPixelsUpWithinItsLimits)
{
    struct Case
    {
        float startQ;
        float dragUp;
        float expectedQ;
    };
    const Case cases[] { { 1.0f, 60.0f, 2.0f }, { 1.0f, -60.0f, 0.5f }, { 12.0f, 60.0f, 20.0f }, { 0.15f, -120.0f, 0.1f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startQ);
        graph.state.bands[1].q = c.startQ;
        const auto start = node(1);
        const float frequencyBefore = graph.state.bands[1].freq;
        // The fixture lives through the whole loop, so the calls of the previous case have to go
        // before the exact comparison below.
        log.calls.clear();
        graph.mouseDown(mouseAt(graph, start, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ(log.calls, (std::vector<juce::String> { "selected 1" })) << "a modifier click does not move the node";
        graph.mouseDrag(mouseAt(graph, start - juce::Point<float>(0.0f, c.dragUp), juce::ModifierKeys::shiftModifier));
        // The release is back at the start and without Shift, so the checks after it also show
        // that letting go does not undo the Q.
        graph.mouseUp(mouseAt(graph, start));
        EXPECT_NEAR(graph.state.bands[1].q, c.expectedQ, 1.0e-5f);
        EXPECT_NEAR(log.lastQ, c.expectedQ, 1.0e-5f);
        EXPECT_FLOAT_EQ(graph.state.bands[1].freq, frequencyBefore);
    }
}

// One wheel event is one step, whatever its size: a delta of -0.5 divides by the full 1.08, giving
// 0.9259, and a delta of 0 counts as a step up, taking 0.7 to 0.756.
TEST_F(EqGraphFixture, theWheelScalesTheQOfTheNodeUnderItOrOfTheSelectedBand)
{
    graph.selectedBand = 2;
    const float empty = 4.0f;
    // No node is in reach of this corner, so the step goes to the selected band 2.
    graph.mouseWheelMove(mouseAt(graph, { empty, empty }), wheel(0.0f));
    EXPECT_NEAR(graph.state.bands[2].q, 0.7f * 1.08f, 1.0e-5f);
    // A node under the pointer wins over the selection and becomes the selected band before its Q
    // is reported.
    graph.mouseWheelMove(mouseAt(graph, node(1)), wheel(-0.5f));
    EXPECT_NEAR(graph.state.bands[1].q, 1.0f * 0.9259259f, 1.0e-5f);
    EXPECT_EQ(graph.selectedBand, 1);
    EXPECT_EQ(log.calls, (std::vector<juce::String> { "selected 2", "q 2", "selected 1", "q 1" }));
}

TEST_F(EqGraphFixture, aDoubleClickOnEmptySpaceOnlyAsksForANewBand)
{
    const juce::Point<float> empty { 300.0f, 30.0f };
    // Guards the premise: if a node were in reach here, the double click would reset it instead of
    // asking for a band.
    ASSERT_EQ(graph.findBandAt(empty), -1);
    graph.mouseDoubleClick(mouseAt(graph, empty, {}, 2));
    EXPECT_EQ(log.calls, (std::vector<juce::String> { "add" }));
    // The graph only passes on the request; its own copy keeps three bands until the owner changes
    // it.
    EXPECT_EQ(graph.state.numBands, 3);
    EXPECT_FLOAT_EQ(log.lastFrequency, eqGraphFrequencyAt(empty.x, graphWidth));
    EXPECT_FLOAT_EQ(log.lastGain, eqGraphGainAt(empty.y, graphHeight));

    log.calls.clear();
    graph.mouseDoubleClick(mouseAt(graph, node(0), {}, 2));
    EXPECT_EQ(log.calls, (std::vector<juce::String> { "selected 0", "reset 0" }));
}

TEST_F(EqGraphFixture, nodesAtTheSamePlaceHitTheLowerIndex)
{
    graph.state.bands[2] = graph.state.bands[1];
    EXPECT_EQ(graph.findBandAt(node(1)), 1);
    // All three bands now share one spot, so the answer moves from 1 to 0. The small offset shows
    // that the tie is also settled this way when the pointer is not exactly on the nodes.
    graph.state.bands[0] = graph.state.bands[1];
    EXPECT_EQ(graph.findBandAt(node(1) + juce::Point<float>(3.0f, 3.0f)), 0);
}

TEST_F(EqGraphFixture, passAndNotchNodesMoveOnlyInFrequencyOnTheZeroLine)
{
    EXPECT_FLOAT_EQ(node(2).y, eqGraphY(0.0f, graphHeight));
    graph.mouseDown(mouseAt(graph, node(2)));
    graph.mouseDrag(mouseAt(graph, node(2) + juce::Point<float>(-40.0f, -50.0f)));
    // The drag went 50 pixels up, yet the report carries the band's stored gain of 3 dB. The node
    // is drawn at 0 dB, so taking the gain from its height would have lost that value.
    EXPECT_FLOAT_EQ(log.lastGain, 3.0f);
    EXPECT_FLOAT_EQ(graph.state.bands[2].gain, 3.0f);
    EXPECT_LT(graph.state.bands[2].freq, 8000.0f);
}

// Positions outside the component are legal in a drag; they are held to 20 Hz to 20 kHz and to 24
// dB either way before they are reported and stored.
TEST_F(EqGraphFixture, draggingPastTheEdgesHoldsToTheAxes)
{
    graph.mouseDown(mouseAt(graph, node(1)));
    graph.mouseDrag(mouseAt(graph, { -50.0f, -50.0f }));
    EXPECT_FLOAT_EQ(log.lastFrequency, 20.0f);
    EXPECT_FLOAT_EQ(log.lastGain, 24.0f);
    graph.mouseDrag(mouseAt(graph, { 900.0f, 500.0f }));
    EXPECT_FLOAT_EQ(log.lastFrequency, 20000.0f);
    EXPECT_FLOAT_EQ(log.lastGain, -24.0f);
}

// Plain drags write the band only when a move callback is set, whereas a Q drag writes it here
// with that callback removed. The Q callback stays attached throughout.
TEST_F(EqGraphFixture, withoutAMoveCallbackOnlyQDragsChangeTheGraphsCopy)
{
    graph.onBandMoved = nullptr;
    const auto before = graph.state.bands[1];
    graph.mouseDown(mouseAt(graph, node(1)));
    graph.mouseDrag(mouseAt(graph, node(1) + juce::Point<float>(30.0f, 30.0f)));
    graph.mouseUp(mouseAt(graph, node(1)));
    EXPECT_FLOAT_EQ(graph.state.bands[1].freq, before.freq);
    EXPECT_FLOAT_EQ(graph.state.bands[1].gain, before.gain);

    // Ctrl starts a Q drag just as Shift does; 60 pixels up doubles the Q of 1.
    graph.mouseDown(mouseAt(graph, node(1), juce::ModifierKeys::ctrlModifier));
    graph.mouseDrag(mouseAt(graph, node(1) - juce::Point<float>(0.0f, 60.0f), juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR(graph.state.bands[1].q, 2.0f, 1.0e-5f);
}

TEST(EqGraphModel, frequencyAndGainLabelsReadAsOnTheGrid)
{
    juce::StringArray frequencies;
    for (const float frequency : eqLabelledFrequencies())
        frequencies.add(eqFrequencyLabel(frequency));
    EXPECT_EQ(frequencies.joinIntoString(", "), "20, 50, 100, 200, 500, 1k, 2k, 5k, 10k, 20k");
    EXPECT_EQ(eqFrequencyLabel(2500.0f), "2.5k");

    juce::StringArray gains;
    for (const float gain : { 24.0f, 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f })
        gains.add(eqGainLabel(gain));
    EXPECT_EQ(gains.joinIntoString(" "), "+24 +12 +6 0 -6 -12 -24");
}

TEST(EqGraphModel, theAxesMapTwentyHertzToTwentyKilohertzAndPlusToMinusTwentyFourDecibels)
{
    EXPECT_FLOAT_EQ(eqGraphX(20.0f, graphWidth), 8.0f);
    // Values beyond an axis end are clamped: 5 Hz lands on the same pixel as 20 Hz, 8 pixels in
    // from the edge.
    EXPECT_FLOAT_EQ(eqGraphX(5.0f, graphWidth), 8.0f);
    EXPECT_NEAR(eqGraphX(20000.0f, graphWidth), graphWidth - 8.0f, 1.0e-3f);
    EXPECT_NEAR(eqGraphX(40000.0f, graphWidth), graphWidth - 8.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ(eqGraphY(24.0f, graphHeight), 8.0f);
    EXPECT_FLOAT_EQ(eqGraphY(0.0f, graphHeight), graphHeight / 2.0f);
    EXPECT_FLOAT_EQ(eqGraphY(-40.0f, graphHeight), graphHeight - 8.0f);
}

TEST(EqGraphModel, curvesSampleOnePointPerPixelButNeverFewerThanNinetySix)
{
    // Narrow graphs still get 96 points; from that width on, the count equals the width.
    EXPECT_EQ(eqCurveFrequencies(60).size(), 96u);
    EXPECT_EQ(eqCurveFrequencies(96).size(), 96u);
    const auto wide = eqCurveFrequencies(480);
    ASSERT_EQ(wide.size(), 480u);
    EXPECT_FLOAT_EQ(wide.front(), 20.0f);
    EXPECT_NEAR(wide.back(), 20000.0f, 0.01f);
}

TEST(EqGraphModel, theCombinedCurveFollowsTheEqualisersResponseOrTheZeroLineWhenBypassed)
{
    ParametricEqState state;
    state.bands[0].gain = 9.0f;
    state.bands[1].gain = -12.0f;
    state.bands[1].q = 2.0f;
    const auto curve = eqCombinedCurve(state, graphWidth, graphHeight, 44100.0);
    const auto frequencies = eqCurveFrequencies(graphWidth);
    ASSERT_EQ(curve.size(), frequencies.size());
    // A step of 37 checks 13 of the 480 points, from index 0 to 444, spread over the whole axis.
    for (size_t j = 0; j < curve.size(); j += 37)
    {
        // The response is a linear magnitude, so it becomes decibels before it is mapped to a
        // height.
        const float db = 20.0f * std::log10(eqMagnitudeResponse(state.bands, state.numBands, frequencies[j], 44100.0));
        EXPECT_NEAR(curve[j].y, eqGraphY(db, graphHeight), 1.0e-3f);
        EXPECT_NEAR(curve[j].x, eqGraphX(frequencies[j], graphWidth), 1.0e-3f);
    }
    // Bypass flattens the curve although the bands still hold their gains of 9 and -12 dB.
    state.bypass = true;
    for (const auto& point : eqCombinedCurve(state, graphWidth, graphHeight, 44100.0))
        EXPECT_FLOAT_EQ(point.y, eqGraphY(0.0f, graphHeight));
}

TEST(EqGraphModel, theGainLabelsKeepClearOfTheFrequencyRowAtEverySize)
{
    // The lower the graph, the closer the bottom gain labels come to the frequency row, so the
    // heights start as low as 90.
    for (const int height : { 90, 120, 160, 220, 320 })
    {
        const auto twentyHertz = eqFrequencyLabelBounds(20.0f, 400, height);
        for (const float gain : { 24.0f, 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f })
        {
            const auto label = eqGainLabelBounds(gain, height);
            EXPECT_FALSE(label.intersects(twentyHertz)) << gain << " dB at a height of " << height;
        }
        // Far from the corner a label stays centred on its grid line.
        EXPECT_EQ(eqGainLabelBounds(12.0f, height).getY(), static_cast<int>(eqGraphY(12.0f, height)) - 7);
    }
}
