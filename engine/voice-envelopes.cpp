#include "engine/voice-envelopes.h"

#include "engine/engine-voice.h"

namespace
{
constexpr double kShortestAttack = 0.0008;
constexpr double kShortestGateCap = 0.004;
constexpr double kShortestRelease = 0.03;
constexpr double kLowestAttackCurve = 0.25;
} // namespace

VoiceEnvelopeStep::VoiceEnvelopeStep(const PresetTone& toneToFollow, double gate, double dt, double accent)
    : tone(toneToFollow),
      gateTime(gate),
      // A hard accent snaps the attack shut; a soft one lets it bloom.
      attackAmp(std::max((double) tone.ampAttack * (1.28 - 0.5 * accent), kShortestAttack)),
      attackFilter(std::max((double) tone.filterAttack * (1.2 - 0.4 * accent), kShortestAttack)),
      ampCurve(std::max((double) tone.attackCurve, kLowestAttackCurve)),
      ampReleaseLoss(1.0 - std::exp(-dt / std::max((double) tone.ampRelease, kShortestRelease))),
      filterReleaseLoss(1.0 - std::exp(-dt / std::max((double) tone.filterRelease, kShortestRelease)))
{
    if (!tone.oneShot)
    {
        // A short note must still reach its peak before it is released.
        attackAmp = std::min(attackAmp, std::max(0.4 * gateTime, kShortestGateCap));
        attackFilter = std::min(attackFilter, std::max(0.5 * gateTime, kShortestGateCap));
    }
}

double advanceVoiceEnvelopes(const PresetTone& tone, double& ampEnv, double& filterEnv, double age,
                             double gateTime, double dt, double accent)
{
    return VoiceEnvelopeStep(tone, gateTime, dt, accent).advance(ampEnv, filterEnv, age);
}
