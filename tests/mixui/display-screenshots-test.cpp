/*
 * Draws the mixer's displays at a fixed size with fixed readings and compares each picture with a
 * stored reference image. The meter, delay and reverb tests build a snapshot, push it through
 * showSnapshot and then hand the component to expectMatchesReference; the EQ graph takes its state
 * directly instead. The last test uses no reference image: it searches the drawn pixels for the
 * curve and checks them against the response computed by the EQ code, so a wrong curve cannot pass
 * just because its reference is equally wrong.
 */
#include "mixui/delay-rhythm-display.h"
#include "mixui/gain-reduction-meter.h"
#include "mixui/limiter-meter-display.h"
#include "mixui/parametric-eq-graph.h"
#include "mixui/reverb-tail-display.h"

#include "fx/eq-design.h"
#include "mixui/eq-graph-model.h"
#include "reference-image.h"

#include <gtest/gtest.h>

#include <cmath>

// Each display drawn at a fixed size with lively readings, against its reference image.
namespace
{
// Feeds one fixed reading to a display. The provider returns its own copy of the snapshot at each
// call, and timerCallback is called by hand so that the reading is taken without a running message
// loop.
template <typename Display, typename Snapshot>
void showSnapshot(Display& display, Snapshot snapshot, int width, int height)
{
    display.setSize(width, height);
    display.provider = [snapshot] { return snapshot; };
    display.setActive(true);
    display.timerCallback();
}

// Fills the whole history with a sine wave that stays between 0 and peak. With a peak of 12 it
// starts at 6 and swings between 0 and 12; the array's size is deduced, so no entry keeps its
// default.
template <size_t size>
void fillHistory(float (&history)[size], float peak)
{
    for (size_t i = 0; i < size; ++i)
        history[i] = peak * (0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.2f));
}

void expectMatchesReference(juce::Component& component, const char* name)
{
    const auto difference = referenceimage::compareWithReference(component, name);
    EXPECT_TRUE(difference.isEmpty()) << difference;
}

// Four bands of different types, shared by the picture test and the curve test. The 9 dB low shelf
// and the 12 dB cut at 1000 Hz give the curve clear slopes to follow, and the last band differs
// from the others in its final flag.
ParametricEqState shapedEq()
{
    ParametricEqState state;
    state.numBands = 4;
    state.bands[0] = { eqtype::lowShelf, 100.0f, 9.0f, 0.7f, 0, false };
    state.bands[1] = { eqtype::bell, 1000.0f, -12.0f, 2.0f, 0, false };
    state.bands[2] = { eqtype::highShelf, 3200.0f, 0.0f, 0.7f, 0, false };
    state.bands[3] = { eqtype::notch, 6000.0f, 0.0f, 4.0f, 0, true };
    return state;
}
} // namespace

TEST(DisplayScreenshots, compressorMeterMatchesItsReference)
{
    GainReductionMeter meter;
    CompMeterSnapshot snapshot;
    snapshot.gainReductionDb = 4.2f;
    snapshot.inputDb = -9.0f;
    snapshot.outputDb = -15.0f;
    fillHistory(snapshot.history, 12.0f);
    showSnapshot(meter, snapshot, 260, 120);
    expectMatchesReference(meter, "compressor-meter");
}

TEST(DisplayScreenshots, limiterMeterMatchesItsReference)
{
    LimiterMeterDisplay meter;
    LimiterMeterSnapshot snapshot;
    snapshot.gainReductionDb = 2.5f;
    snapshot.inputLeftDb = -3.0f;
    snapshot.inputRightDb = -6.0f;
    snapshot.outputLeftDb = -1.0f;
    snapshot.outputRightDb = -1.5f;
    snapshot.over = true;
    fillHistory(snapshot.history, 8.0f);
    showSnapshot(meter, snapshot, 300, 130);
    expectMatchesReference(meter, "limiter-meter");
}

TEST(DisplayScreenshots, delayDisplayMatchesItsReference)
{
    DelayRhythmDisplay display;
    DelayMeterSnapshot snapshot;
    snapshot.delayMs = 250.0f;
    snapshot.feedback = 0.42f;
    snapshot.pingPong = true;
    snapshot.levelLeft = 0.7f;
    snapshot.levelRight = 0.35f;
    showSnapshot(display, snapshot, 280, 120);
    expectMatchesReference(display, "delay-display");
}

TEST(DisplayScreenshots, reverbDisplayMatchesItsReference)
{
    ReverbTailDisplay display;
    ReverbMeterSnapshot snapshot;
    snapshot.type = 3;
    snapshot.preDelayMs = 30.0f;
    snapshot.decaySec = 3.2f;
    snapshot.size = 0.7f;
    snapshot.tailLeft = 0.6f;
    snapshot.tailRight = 0.45f;
    showSnapshot(display, snapshot, 280, 120);
    expectMatchesReference(display, "reverb-display");
}

// The graph has no provider to poll, so its state and selected band are set directly before it is
// drawn.
TEST(DisplayScreenshots, eqGraphMatchesItsReference)
{
    ParametricEqGraph graph;
    graph.setSize(480, 220);
    graph.state = shapedEq();
    graph.selectedBand = 1;
    expectMatchesReference(graph, "eq-graph");
}

// In four columns of the drawn graph, the row with the most red is taken as the curve and must lie
// where the computed response belongs.
TEST(DisplayScreenshots, theDrawnCombinedCurveFollowsTheEqualisersResponse)
{
    constexpr int width = 480;
    constexpr int height = 220;
    ParametricEqGraph graph;
    graph.setSize(width, height);
    graph.state = shapedEq();
    graph.selectedBand = 1;
    const auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f).convertedToFormat(juce::Image::ARGB);

    // Columns clear of the nodes, their numbers and the labels.
    for (const float frequency : { 40.0f, 300.0f, 2000.0f, 15000.0f })
    {
        SCOPED_TRACE(frequency);
        const int x = static_cast<int>(eqGraphX(frequency, width));
        // The response is a magnitude, while the graph's height is in decibels: a magnitude of 0.5
        // becomes about -6 dB.
        const float db = 20.0f * std::log10(eqMagnitudeResponse(graph.state.bands, graph.state.numBands, frequency, 44100.0));
        const float expectedY = eqGraphY(db, height);
        int brightestRow = -1;
        int brightestRed = -1;
        // Rows 4 to 203 are searched, leaving out the strips at the top and bottom edges. Of
        // equally red rows the topmost wins, since only a greater value replaces it.
        for (int y = 4; y < height - 16; ++y)
            if (const int red = image.getPixelAt(x, y).getRed(); red > brightestRed)
            {
                brightestRed = red;
                brightestRow = y;
            }
        // Row y covers the span from y to y + 1, so its centre is compared with the exact height.
        EXPECT_NEAR(static_cast<float>(brightestRow) + 0.5f, expectedY, 1.5f);
        // Some row is the brightest even in a column without a curve, so the red found must also
        // be strong.
        EXPECT_GT(brightestRed, 200);
    }
}
