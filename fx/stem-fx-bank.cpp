/*
 * Carries edited settings from params through the hand-over into applying, and from there into
 * each channel's chain, so that a running block works from its own complete copy.
 */
#include "fx/stem-fx-bank.h"

#include "fx/fx-bypass-mask.h"
#include "fx/stem-fx-edits.h"

StemFxBank::StemFxBank()
{
    handover.publish(params);
}

void StemFxBank::prepare(int blockSize, double sampleRate)
{
    for (auto& chain : chains)
        chain.prepare(blockSize, sampleRate);
    prepared = true;
    bypassAll = devSwitchFromEnvironment(bypassStemFxVariable, bypassAll);
    // Publishing again raises the dirty flag even if these settings were taken before, so the
    // freshly prepared chains receive them in full.
    publishParams();
    applyPendingParams();
}

void StemFxBank::publishParams()
{
    handover.publish(params);
}

void StemFxBank::applyPendingParams()
{
    // prepared is tested first because take lowers the dirty flag: the other order would use up
    // settings before any chain could receive them.
    if (!prepared || !handover.take(applying))
        return;
    for (int channel = 0; channel < stemChannelCount; ++channel)
        applyParams(channel);
}

void StemFxBank::applyParams(int channel)
{
    applyStemFxParams(chains[static_cast<size_t>(channel)], applying[static_cast<size_t>(channel)]);
}

void applyStemFxParams(MixFx& chain, const StemFxParams& p)
{
    chain.enabled = p.enabled;
    chain.setEq(p.eq);
    chain.setCompressor(p.compBypass, p.compThresh, p.compRatio, p.compAttack, p.compRelease, p.compMakeup,
                        p.compKnee, p.compMix);

    chain.setDelay(clampedDelaySettings(stemDelaySettings(p)));
    chain.setReverb(clampedReverbSettings(stemReverbSettings(p)));
    chain.setLimiter(clampedLimiterSettings(stemLimiterSettings(p)));
}
