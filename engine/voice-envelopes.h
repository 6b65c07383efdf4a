#pragma once

// The amplitude and filter envelopes of 808, bass and melodic voices, with what stays fixed
// over a render call worked out once instead of every sample.

#include "sounds/preset-catalogue.h"

#include <cmath>

/** Steps one voice's envelopes through one render call. The exponential decays run as a
    product per sample, anchored to the exact value at the first decaying sample of each call,
    so the drift stays below 1e-12 however long the note. */
class VoiceEnvelopeStep
{
public:
    VoiceEnvelopeStep(const PresetTone& tone, double gateTime, double dt, double accent);

    /** Advances both envelopes to this age (one sample after the last call); returns the new filterEnv. */
    double advance(double& ampEnv, double& filterEnv, double age)
    {
        if (age < gateTime)
        {
            ampEnv = amp.level(age, dt);
            filterEnv = filter.level(age, dt);
        }
        else
        {
            ampEnv -= ampEnv * ampReleaseLoss;
            filterEnv -= filterEnv * filterReleaseLoss;
        }
        return filterEnv;
    }

private:
    /** A held delay-attack-hold-decay shape. */
    struct HeldShape
    {
        double delay;
        double attack;
        double curve;
        double hold;
        double decay;       // time constant, at least 40 ms
        double sustain;     // 0..1
        double decayStep;   // exp(-dt / decay)
        double decayTerm = 0.0;
        bool anchored = false;

        double level(double age, double dt)
        {
            double x = age - delay;
            if (x < attack + hold)
                anchored = false;
            if (x <= 0.0)
                return 0.0;
            if (x < attack)
                return curve == 1.0 ? x / attack : std::pow(x / attack, curve);
            if (x - attack < hold)
                return 1.0;
            if (anchored)
                decayTerm *= decayStep;
            else
            {
                decayTerm = std::exp(-(x - attack - hold) / decay);
                anchored = true;
            }
            return sustain + (1.0 - sustain) * decayTerm;
        }
    };

    double gateTime;
    double dt;
    HeldShape amp;
    HeldShape filter;
    double ampReleaseLoss;    // share of the level lost per sample after the gate
    double filterReleaseLoss;
};
