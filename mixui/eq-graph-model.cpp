/*
 * Maps frequency and gain to pixels and back for the EQ graph, and applies the rules for picking
 * nodes, changing Q and labelling the grid. The X and Y functions and their two inverses share one
 * margin and one logarithmic frequency scale, so a node dropped at a point is drawn at that point
 * again. The curve functions walk a list of sample frequencies and send each response through
 * responseDb and the same mappings, which keeps curves, nodes and labels aligned.
 */
#include "mixui/eq-graph-model.h"

#include "fx/eq-design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float margin = 8.0f;
// Matches the natural logarithm in eqGraphX, and 1000 is the ratio of the axis ends; these change
// together with the frequency limits.
constexpr float frequencyDecades = 6.9077554f; // ln(1000): 20 Hz to 20 kHz
constexpr float frequencySpan = 1000.0f;
constexpr int minCurveSamples = 96;
constexpr float curveFloorDb = -48.0f;
constexpr float qDragPixelsPerOctave = 60.0f;
constexpr float wheelQStep = 1.08f;
// About 1 / 1.08, so one step up and one step down bring Q back to where it was, apart from
// rounding.
constexpr float wheelQStepDown = 0.9259259f;

float plotWidth(int width)
{
    return static_cast<float>(width) - 2.0f * margin;
}

float plotHeight(int height)
{
    return static_cast<float>(height) - 2.0f * margin;
}

float responseDb(float magnitude)
{
    // The inner floor keeps log10 away from zero; it would give -120 dB, which the outer one
    // raises to -48. eqGraphY then holds that to the bottom edge.
    return std::max(20.0f * std::log10(std::max(magnitude, 0.000001f)), curveFloorDb);
}
} // namespace

float eqGraphX(float frequency, int width)
{
    // Written as a negated comparison so that a NaN frequency also lands on the left edge. At
    // width 416 the plot is 400 wide, and 1000 Hz lies at 8 + 400 * 3.912 / 6.908 = 234.5.
    if (!(frequency >= eqGraphMinFrequency))
        return margin;
    return margin + plotWidth(width) * std::log(std::min(frequency, eqGraphMaxFrequency) / eqGraphMinFrequency) / frequencyDecades;
}

float eqGraphY(float gainDb, int height)
{
    // Also catches NaN. At height 216, +12 dB gives 8 + 200 * 12 / 48 = 58.
    if (!(gainDb >= -eqGraphGainRange))
        return margin + plotHeight(height);
    return margin + plotHeight(height) * (eqGraphGainRange - std::min(gainDb, eqGraphGainRange)) / (2.0f * eqGraphGainRange);
}

float eqGraphFrequencyAt(float pointerX, int width)
{
    // The divisor is at least 1, so a graph no wider than its margins cannot divide by zero. Half
    // way across is 20 * sqrt(1000), about 632 Hz; the clamp below also absorbs rounding in pow.
    const float share = (pointerX - margin) / std::max(plotWidth(width), 1.0f);
    if (share < 0.0f)
        return eqGraphMinFrequency;
    return std::clamp(eqGraphMinFrequency * std::pow(frequencySpan, std::min(share, 1.0f)), eqGraphMinFrequency, eqGraphMaxFrequency);
}

float eqGraphGainAt(float pointerY, int height)
{
    const float share = (pointerY - margin) / std::max(plotHeight(height), 1.0f);
    if (share < 0.0f)
        return eqGraphGainRange;
    return std::clamp(eqGraphGainRange - 2.0f * eqGraphGainRange * std::min(share, 1.0f), -eqGraphGainRange, eqGraphGainRange);
}

bool eqBandHasGain(const EqBand& band)
{
    return band.type == eqtype::bell || band.type == eqtype::lowShelf || band.type == eqtype::highShelf;
}

juce::Point<float> eqNodePosition(const EqBand& band, int width, int height)
{
    return { eqGraphX(band.freq, width), eqGraphY(eqBandHasGain(band) ? band.gain : 0.0f, height) };
}

int findEqBandAt(const ParametricEqState& state, juce::Point<float> point, int width, int height)
{
    int nearest = -1;
    float nearestDistance = eqNodeHitRadius;
    // A band count outside the array is cut to it before the loop reads any band.
    const int count = std::clamp(state.numBands, 0, maxEqBands);
    for (int band = 0; band < count; ++band)
    {
        const float distance = point.getDistanceFrom(eqNodePosition(state.bands[band], width, height));
        if (distance < nearestDistance)
        {
            nearest = band;
            nearestDistance = distance;
        }
    }
    return nearest;
}

float eqQAfterDrag(float startQ, float startY, float pointerY)
{
    // Screen y grows downwards, so moving up gives a positive exponent: Q 1 dragged up by 120 px
    // becomes 4.
    return std::clamp(startQ * std::pow(2.0f, (startY - pointerY) / qDragPixelsPerOctave), eqMinQ, eqMaxQ);
}

float eqQAfterWheel(float q, float deltaY)
{
    return std::clamp(q * (deltaY >= 0.0f ? wheelQStep : wheelQStepDown), eqMinQ, eqMaxQ);
}

juce::String eqFrequencyLabel(float frequency)
{
    if (frequency < 1000.0f)
        return juce::String(static_cast<int>(frequency));
    const float kilohertz = frequency / 1000.0f;
    // Within 10 Hz of a whole kilohertz the decimals are dropped: 1005 reads "1k", 1500 reads
    // "1.5k".
    if (std::abs(kilohertz - std::round(kilohertz)) < 0.01f)
        return juce::String(static_cast<int>(std::round(kilohertz))) + "k";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(kilohertz));
    return text;
}

juce::Rectangle<int> eqFrequencyLabelBounds(float frequency, int width, int height)
{
    return { static_cast<int>(eqGraphX(frequency, width)) - 16, height - 14, 32, 12 };
}

juce::Rectangle<int> eqGainLabelBounds(float gainDb, int height)
{
    constexpr int labelHeight = 12;
    const int centred = static_cast<int>(eqGraphY(gainDb, height)) - 7;
    // At height 200 the label for -24 dB would start at 185; it is lifted to 174 and ends at 186,
    // where the frequency row begins.
    const int aboveFrequencies = height - 14 - labelHeight;
    return { 4, std::max(std::min(centred, aboveFrequencies), 0), 28, labelHeight };
}

juce::String eqGainLabel(float gainDb)
{
    if (std::abs(gainDb) < 0.01f)
        return "0";
    const auto whole = juce::String(static_cast<int>(gainDb));
    return gainDb > 0.0f ? "+" + whole : whole;
}

const std::vector<float>& eqLabelledFrequencies()
{
    static const std::vector<float> frequencies { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };
    return frequencies;
}

std::vector<float> eqCurveFrequencies(int width)
{
    // The minimum also keeps count - 1 above zero and makes a zero or negative width harmless;
    // both axis ends are among the samples.
    const int count = std::max(width, minCurveSamples);
    std::vector<float> frequencies(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
        frequencies[static_cast<size_t>(j)] =
            eqGraphMinFrequency * std::pow(frequencySpan, static_cast<float>(j) / static_cast<float>(count - 1));
    return frequencies;
}

std::vector<juce::Point<float>> eqResponseCurve(const EqBand* bands, int count, int width, int height, double sampleRate)
{
    std::vector<juce::Point<float>> curve;
    for (const float frequency : eqCurveFrequencies(width))
        curve.push_back({ eqGraphX(frequency, width),
                          eqGraphY(responseDb(eqMagnitudeResponse(bands, count, frequency, sampleRate)), height) });
    return curve;
}

std::vector<juce::Point<float>> eqCombinedCurve(const ParametricEqState& state, int width, int height, double sampleRate)
{
    if (!state.bypass)
        return eqResponseCurve(state.bands, std::clamp(state.numBands, 0, maxEqBands), width, height, sampleRate);
    std::vector<juce::Point<float>> flat;
    for (const float frequency : eqCurveFrequencies(width))
        flat.push_back({ eqGraphX(frequency, width), eqGraphY(responseDb(1.0f), height) });
    return flat;
}
