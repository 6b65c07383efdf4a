#include "fx/stem-fx-bank.h"

#include "fx/fx-bypass-mask.h"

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
    publishParams();
    applyPendingParams();
}

void StemFxBank::publishParams()
{
    handover.publish(params);
}

void StemFxBank::applyPendingParams()
{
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

    DelaySettings delay;
    delay.timeMs = p.delayTime;
    delay.sync = p.delaySync;
    delay.division = p.delayDivision;
    delay.feedback = p.delayFeedback;
    delay.mix = p.delayMix;
    delay.width = p.delayWidth;
    delay.pingPong = p.delayPingPong;
    delay.lowCutHz = p.delayLowCut;
    delay.highCutHz = p.delayHighCut;
    delay.outputDb = p.delayOutputDb;
    delay.bypass = p.delayBypass;
    chain.setDelay(clampedDelaySettings(delay));

    ReverbSettings reverb;
    reverb.type = p.reverbType;
    reverb.preDelayMs = p.reverbPreDelayMs;
    reverb.sync = p.reverbSync;
    reverb.division = p.reverbDivision;
    reverb.decaySec = p.reverbDecaySec;
    reverb.size = p.reverbRoom;
    reverb.damping = p.reverbDamp;
    reverb.lowCutHz = p.reverbLowCut;
    reverb.highCutHz = p.reverbHighCut;
    reverb.width = p.reverbWidth;
    reverb.early = p.reverbEarly;
    reverb.mix = p.reverbWet;
    reverb.outputDb = p.reverbOutputDb;
    reverb.bypass = p.reverbBypass;
    chain.setReverb(clampedReverbSettings(reverb));

    LimiterSettings limiter;
    limiter.inputDb = p.limitInput;
    limiter.ceilingDb = p.limitCeil;
    limiter.releaseMs = p.limitRelease;
    limiter.lookaheadMs = p.limitLookahead;
    limiter.stereoLink = p.limitStereoLink;
    limiter.truePeak = p.limitTruePeak;
    limiter.outputDb = p.limitOutputDb;
    limiter.bypass = p.limitBypass;
    limiter.autoRelease = p.limitAutoRelease;
    chain.setLimiter(clampedLimiterSettings(limiter));
}
