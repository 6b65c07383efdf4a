#pragma once

#include "common/math-constants.h"

#include <cmath>

/** A one-pole high-pass a few hertz low: it takes a standing offset out of a signal and
    leaves everything that can be heard as it was. */
struct DcBlocker
{
    float pole = 0.0f;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;

    void prepare(double sampleRate, double cutoffHz)
    {
        pole = (float) (1.0 - maths::kTwoPi * cutoffHz / sampleRate);
        reset();
    }

    void reset()
    {
        lastInput = 0.0f;
        lastOutput = 0.0f;
    }

    float next(float input)
    {
        const float output = input - lastInput + pole * lastOutput;
        lastInput = input;
        lastOutput = output;
        return output;
    }

    void process(float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
            samples[i] = next(samples[i]);
    }

    /** Whether the filter still gives out what it took away (above -140 dBFS). */
    bool ringing() const { return std::abs(lastOutput) > 1.0e-7f; }
};
