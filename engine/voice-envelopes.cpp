#include "engine/voice-envelopes.h"

#include "engine/engine-voice.h"

#include <algorithm>

namespace
{
constexpr double kShortestAttack = 0.0008;
constexpr double kShortestGateCap = 0.004;
constexpr double kShortestRelease = 0.03;
constexpr double kShortestDecay = 0.04;
constexpr double kLowestAttackCurve = 0.25;
} // namespace

VoiceEnvelopeStep::VoiceEnvelopeStep(const PresetTone& tone, double gate, double stepSeconds, double accent)
    : gateTime(gate), dt(stepSeconds)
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
    double ampDecay = std::max((double) tone.ampDecay, kShortestDecay);
    double filterDecay = std::max((double) tone.filterDecay, kShortestDecay);
    amp = { tone.ampDelay, attackAmp, std::max((double) tone.attackCurve, kLowestAttackCurve), tone.ampHold, ampDecay,
            std::clamp((double) tone.ampSustain, 0.0, 1.0), std::exp(-dt / ampDecay) };
    filter = { tone.filterDelay, attackFilter, 1.0, tone.filterHold, filterDecay,
               std::clamp((double) tone.filterSustain, 0.0, 1.0), std::exp(-dt / filterDecay) };
    ampReleaseLoss = 1.0 - std::exp(-dt / std::max((double) tone.ampRelease, kShortestRelease));
    filterReleaseLoss = 1.0 - std::exp(-dt / std::max((double) tone.filterRelease, kShortestRelease));
}

double advanceVoiceEnvelopes(const PresetTone& tone, double& ampEnv, double& filterEnv, double age,
                             double gateTime, double dt, double accent)
{
    return VoiceEnvelopeStep(tone, gateTime, dt, accent).advance(ampEnv, filterEnv, age);
}
