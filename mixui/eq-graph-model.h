#pragma once

#include "fx/eq-settings.h"
#include "mixui/display-shapes.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The parametric EQ graph's geometry and gesture rules: a log frequency axis of 20 Hz to 20 kHz
// against -24 .. +24 dB, inside an 8 px margin.

constexpr float eqGraphMinFrequency = 20.0f;
constexpr float eqGraphMaxFrequency = 20000.0f;
constexpr float eqGraphGainRange = 24.0f;
constexpr float eqNodeHitRadius = 28.0f;
constexpr float eqMinQ = 0.1f;
constexpr float eqMaxQ = 20.0f;

float eqGraphX(float frequency, int width);
float eqGraphY(float gainDb, int height);
/** Frequency and gain under a pointer, held to the axes' ranges. */
float eqGraphFrequencyAt(float pointerX, int width);
float eqGraphGainAt(float pointerY, int height);

/** Bell and shelf bands are dragged in gain; pass and notch nodes stay on the 0 dB line. */
bool eqBandHasGain(const EqBand& band);
juce::Point<float> eqNodePosition(const EqBand& band, int width, int height);

/** The band whose node is nearest and closer than 28 px (the lower index on a tie), or -1. */
int findEqBandAt(const ParametricEqState& state, juce::Point<float> point, int width, int height);

/** Q after a modifier drag: doubled per 60 px upwards, halved per 60 px downwards, 0.1 .. 20. */
float eqQAfterDrag(float startQ, float startY, float pointerY);
/** Q after one wheel step: up (or no vertical movement) multiplies by 1.08, down divides. */
float eqQAfterWheel(float q, float deltaY);

juce::String eqFrequencyLabel(float frequency);
juce::String eqGainLabel(float gainDb);

/** Where the frequency labels and the gain labels go. A gain label keeps above the frequency
    row, so "-24" in the bottom-left corner never runs into the "20" beneath it. */
juce::Rectangle<int> eqFrequencyLabelBounds(float frequency, int width, int height);
juce::Rectangle<int> eqGainLabelBounds(float gainDb, int height);
/** The frequencies the grid labels, left to right. */
const std::vector<float>& eqLabelledFrequencies();

/** Frequencies the curves are evaluated at: one per pixel, at least 96, 20 Hz to 20 kHz. */
std::vector<float> eqCurveFrequencies(int width);
/** The response of the given bands drawn through the sample frequencies. */
std::vector<juce::Point<float>> eqResponseCurve(const EqBand* bands, int count, int width, int height, double sampleRate);
/** The curve of all bands together, or the flat 0 dB line when the equaliser is bypassed. */
std::vector<juce::Point<float>> eqCombinedCurve(const ParametricEqState& state, int width, int height, double sampleRate);
