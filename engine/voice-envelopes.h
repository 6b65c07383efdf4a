#pragma once

// The amplitude and filter envelopes of 808, bass and melodic voices, with what stays fixed
// over a render call worked out once instead of every sample.

#include "sounds/preset-catalogue.h"

#include <algorithm>
#include <cmath>

class VoiceEnvelopeStep
{
public:
    VoiceEnvelopeStep(const PresetTone& tone, double gateTime, double dt, double accent);

    /** Advances both envelopes to this age; returns the new filterEnv. */
    double advance(double& ampEnv, double& filterEnv, double age) const
    {
        if (age < gateTime)
        {
            ampEnv = heldLevel(age - tone.ampDelay, attackAmp, ampCurve, tone.ampHold, tone.ampDecay, tone.ampSustain);
            filterEnv = heldLevel(age - tone.filterDelay, attackFilter, 1.0, tone.filterHold, tone.filterDecay,
                                  tone.filterSustain);
        }
        else
        {
            ampEnv -= ampEnv * ampReleaseLoss;
            filterEnv -= filterEnv * filterReleaseLoss;
        }
        return filterEnv;
    }

private:
    static constexpr double kShortestDecay = 0.04;

    /** Level of a held delay-attack-hold-decay envelope at time x after its delay. */
    static double heldLevel(double x, double attack, double curve, double hold, double decay, double sustain)
    {
        if (x <= 0.0)
            return 0.0;
        if (x < attack)
            return curve == 1.0 ? x / attack : std::pow(x / attack, curve);
        if (x - attack < hold)
            return 1.0;
        double s = std::clamp(sustain, 0.0, 1.0);
        return s + (1.0 - s) * std::exp(-(x - attack - hold) / std::max(decay, kShortestDecay));
    }

    const PresetTone& tone;
    double gateTime;
    double attackAmp;
    double attackFilter;
    double ampCurve;
    double ampReleaseLoss;    // share of the level lost per sample after the gate
    double filterReleaseLoss;
};
