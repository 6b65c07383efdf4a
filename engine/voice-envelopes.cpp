#include "engine/engine-voice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kShortestAttack = 0.0008;
constexpr double kShortestGateCap = 0.004;
constexpr double kShortestDecay = 0.04;
constexpr double kShortestRelease = 0.03;
constexpr double kLowestAttackCurve = 0.25;

/** Level of a held delay-attack-hold-decay envelope at time x after its delay. */
double heldLevel(double x, double attack, double curve, double hold, double decay, double sustain)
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
} // namespace

double advanceVoiceEnvelopes(const PresetTone& tone, double& ampEnv, double& filterEnv, double age,
                             double gateTime, double dt, double accent)
{
    // A hard accent snaps the attack shut; a soft one lets it bloom.
    double attackAmp = std::max((double) tone.ampAttack * (1.28 - 0.5 * accent), kShortestAttack);
    double attackFilter = std::max((double) tone.filterAttack * (1.2 - 0.4 * accent), kShortestAttack);
    if (!tone.oneShot)
    {
        // A short note must still reach its peak before it is released.
        attackAmp = std::min(attackAmp, std::max(0.4 * gateTime, kShortestGateCap));
        attackFilter = std::min(attackFilter, std::max(0.5 * gateTime, kShortestGateCap));
    }

    if (age < gateTime)
    {
        ampEnv = heldLevel(age - tone.ampDelay, attackAmp, std::max((double) tone.attackCurve, kLowestAttackCurve),
                           tone.ampHold, tone.ampDecay, tone.ampSustain);
        filterEnv = heldLevel(age - tone.filterDelay, attackFilter, 1.0, tone.filterHold, tone.filterDecay,
                              tone.filterSustain);
    }
    else
    {
        ampEnv -= ampEnv * (1.0 - std::exp(-dt / std::max((double) tone.ampRelease, kShortestRelease)));
        filterEnv -= filterEnv * (1.0 - std::exp(-dt / std::max((double) tone.filterRelease, kShortestRelease)));
    }
    return filterEnv;
}
