/*
 * Builds effect settings for one channel as test data, so that a setting lost, reset or swapped
 * between channels shows up in a comparison. The seven main amounts and the compressor threshold
 * shift with the channel number, the enabled flag alternates, and the rest is the same for each
 * channel.
 */
#pragma once

#include "fx/stem-fx-params.h"

namespace unusualfx
{
/** Settings of one channel that differ from every default, all within the ranges a chain
    plays, and a little different for each channel. */
inline StemFxParams unusualChannel(int channel)
{
    StemFxParams p;
    // Channel 3 gives 0.03, so its eqLow is 0.13 and its compThresh -20.03.
    float k = static_cast<float>(channel) * 0.01f;
    // Even channels are enabled and odd ones are not, so both values occur as soon as two channels
    // are used.
    p.enabled = channel % 2 == 0;
    p.eqLow = 0.1f + k;
    p.eqMid = 0.2f + k;
    p.eqHigh = 0.3f + k;
    p.comp = 0.4f + k;
    p.delay = 0.5f + k;
    p.reverb = 0.6f + k;
    p.limit = 0.7f + k;
    p.eq.bypass = true;
    // The count matches the four bands filled below; change them together.
    p.eq.numBands = 4;
    p.eq.bands[0] = { eqtype::highPass, 45.0f, 0.0f, 0.9f, 1, false };
    p.eq.bands[1] = { eqtype::notch, 900.0f, 0.0f, 6.0f, 0, true };
    p.eq.bands[2] = { eqtype::highShelf, 5000.0f, 3.5f, 0.6f, 0, false };
    p.eq.bands[3] = { eqtype::lowPass, 15000.0f, 0.0f, 0.7f, 2, false };
    p.compThresh = -20.0f - k;
    p.compRatio = 3.0f;
    p.compAttack = 12.0f;
    p.compRelease = 150.0f;
    p.compMakeup = 2.5f;
    p.compKnee = 6.0f;
    p.compMix = 0.8f;
    p.compBypass = true;
    p.delayTime = 420.0f;
    p.delayFeedback = 0.4f;
    p.delayMix = 0.2f;
    p.delaySync = true;
    p.delayDivision = 7;
    p.delayWidth = 1.3f;
    p.delayPingPong = true;
    p.delayLowCut = 200.0f;
    p.delayHighCut = 6000.0f;
    p.delayOutputDb = -2.0f;
    p.delayBypass = true;
    p.reverbType = 3;
    p.reverbPreDelayMs = 40.0f;
    p.reverbSync = true;
    p.reverbDivision = 5;
    p.reverbDecaySec = 3.2f;
    p.reverbRoom = 0.8f;
    p.reverbDamp = 0.3f;
    p.reverbWet = 0.25f;
    p.reverbLowCut = 250.0f;
    p.reverbHighCut = 8000.0f;
    p.reverbWidth = 0.7f;
    p.reverbEarly = 0.4f;
    p.reverbOutputDb = 1.5f;
    p.reverbBypass = true;
    p.limitInput = 3.0f;
    p.limitCeil = -1.0f;
    p.limitRelease = 300.0f;
    p.limitLookahead = 4.0f;
    p.limitStereoLink = 0.5f;
    p.limitTruePeak = true;
    p.limitOutputDb = -1.0f;
    p.limitBypass = true;
    p.limitAutoRelease = true;
    p.limitThresh = -2.0f;
    // Called last, so that it is given the settings with all the values above in place.
    stemFxKnobPositions(p);
    return p;
}
} // namespace unusualfx
