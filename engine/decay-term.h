#pragma once

#include <cmath>

/** exp(-rate x age), advanced one sample at a time from an exact start: a product per sample
    instead of an exponential. Started afresh at every render call, so it never drifts far. */
struct DecayTerm
{
    double value = 1.0;
    double step = 1.0;

    DecayTerm() = default;
    DecayTerm(double rate, double age, double dt) : value(std::exp(-rate * age)), step(std::exp(-rate * dt)) {}

    double next()
    {
        value *= step;
        return value;
    }
};
