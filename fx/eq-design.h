#pragma once

#include "fx/eq-settings.h"

/** A second-order section normalised so that a0 = 1. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

constexpr int maxStagesPerBand = 4;

/** Sections a band runs: 1, or 2 and 4 for the steeper slopes of the pass types. */
int eqStageCount(const EqBand& band);

/** One section of a band at a sample rate (44100 when not positive). */
BiquadCoefficients designEqStage(const EqBand& band, double sampleRate);

/** The harmless unity-gain allpass that unused sections hold. */
BiquadCoefficients spareEqStage(double sampleRate);

/** Linear magnitude of the cascade of the first count bands (at most eight) at one frequency,
    ignoring any equaliser-wide bypass. 1 without bands, 0 when the result is not finite. */
float eqMagnitudeResponse(const EqBand* bands, int count, float freqHz, double sampleRate);
