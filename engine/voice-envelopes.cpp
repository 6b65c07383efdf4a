/*
 * Derives the amplitude and filter envelope settings of a voice from its tone, gate, step length
 * and accent, and caches them because the exponentials are costly. A voice can go through
 * VoiceEnvelopeCache::steps, which rebuilds only when an input changes, or through
 * advanceVoiceEnvelopes, which builds a fresh step for a single advance.
 */
#include "engine/voice-envelopes.h"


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
    // The accent moves the filter attack less than the amplitude's: its factor runs from 1.2 at
    // accent 0 to 0.8 at accent 1, against 1.28 to 0.78.
    double attackFilter = std::max((double) tone.filterAttack * (1.2 - 0.4 * accent), kShortestAttack);
    if (!tone.oneShot)
    {
        // A short note must still reach its peak before it is released.
        attackAmp = std::min(attackAmp, std::max(0.4 * gateTime, kShortestGateCap));
        // With a gate of 0.1 s the filter attack is at most 0.05 s and the amplitude attack 0.04
        // s.
        attackFilter = std::min(attackFilter, std::max(0.5 * gateTime, kShortestGateCap));
    }
    double ampDecay = std::max((double) tone.ampDecay, kShortestDecay);
    double filterDecay = std::max((double) tone.filterDecay, kShortestDecay);
    amp.shape = { tone.ampDelay, attackAmp, std::max((double) tone.attackCurve, kLowestAttackCurve), tone.ampHold,
                  ampDecay, std::clamp((double) tone.ampSustain, 0.0, 1.0), std::exp(-dt / ampDecay) };
    filter.shape = { tone.filterDelay, attackFilter, 1.0, tone.filterHold, filterDecay,
                     std::clamp((double) tone.filterSustain, 0.0, 1.0), std::exp(-dt / filterDecay) };
    // The share an exponential release loses in one step: dt 0.001 s and release 0.1 s give about
    // 0.00995.
    ampReleaseLoss = 1.0 - std::exp(-dt / std::max((double) tone.ampRelease, kShortestRelease));
    filterReleaseLoss = 1.0 - std::exp(-dt / std::max((double) tone.filterRelease, kShortestRelease));
}

namespace
{
/** Whether two tones give the same envelopes (the filter's base and amount do not enter them). */
bool sameEnvelopes(const PresetTone& a, const PresetTone& b)
{
    // Every tone field the constructor reads must be compared here, or the cache would return
    // envelopes of an older tone.
    return a.ampDelay == b.ampDelay && a.ampAttack == b.ampAttack && a.ampHold == b.ampHold && a.ampDecay == b.ampDecay
        && a.ampSustain == b.ampSustain && a.ampRelease == b.ampRelease && a.attackCurve == b.attackCurve
        && a.filterDelay == b.filterDelay && a.filterAttack == b.filterAttack && a.filterHold == b.filterHold
        && a.filterDecay == b.filterDecay && a.filterSustain == b.filterSustain && a.filterRelease == b.filterRelease
        && a.oneShot == b.oneShot;
}
} // namespace

VoiceEnvelopeStep& VoiceEnvelopeCache::steps(const PresetTone& newTone, double newGateTime, double newDt, double newAccent)
{
    if (!valid || newGateTime != gateTime || newDt != dt || newAccent != accent || !sameEnvelopes(newTone, tone))
    {
        cached = VoiceEnvelopeStep(newTone, newGateTime, newDt, newAccent);
        tone = newTone;
        gateTime = newGateTime;
        dt = newDt;
        accent = newAccent;
        valid = true;
    }
    // Runs on a hit as well as after a rebuild. The returned reference is the cache's own object,
    // so the next call changes it.
    cached.restart();
    return cached;
}

double advanceVoiceEnvelopes(const PresetTone& tone, double& ampEnv, double& filterEnv, double age,
                             double gateTime, double dt, double accent)
{
    return VoiceEnvelopeStep(tone, gateTime, dt, accent).advance(ampEnv, filterEnv, age);
}
