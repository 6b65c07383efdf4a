/*
 * Converts between a channel's seven macro knobs and the detailed stage settings held in the same
 * StemFxParams record. stemFxFromKnobs derives equaliser, compressor, delay, reverb and limiter
 * values from the knobs, and stemFxKnobPositions inverts those formulas after a detailed edit.
 * Both directions share the span constants, so a changed span moves both together. Neither
 * function calls the other: the caller picks the direction according to which side was edited
 * last.
 */
#include "fx/stem-fx-params.h"

#include "fx/fx-settings.h"
#include "song/arrangement.h"

#include <algorithm>

namespace
{
// A knob this close to zero switches its stage back to rest.
constexpr float knobAtRest = 0.001f;

// Knob spans: the gain range of each EQ band, the compressor and effect depths.
constexpr float lowShelfSpanDb = 16.0f;
constexpr float midBellSpanDb = 12.0f;
constexpr float highShelfSpanDb = 14.0f;
constexpr float compThreshSpanDb = 18.0f;
constexpr float compRatioSpan = 7.0f;
constexpr float delayMixSpan = 0.42f;
constexpr float reverbWetSpan = 0.55f;
constexpr float limitInputSpanDb = 6.0f;

float knob(float value)
{
    return clampSetting(value, 0.0f, 1.0f);
}

// Also restores time, sync, width, cuts and bypass, which the delay knob otherwise leaves alone,
// so turning the knob to rest discards detailed edits of this stage.
void resetDelayStage(StemFxParams& p)
{
    const StemFxParams defaults;
    p.delayMix = 0.0f;
    p.delayTime = defaults.delayTime;
    p.delayFeedback = defaults.delayFeedback;
    p.delaySync = defaults.delaySync;
    p.delayDivision = defaults.delayDivision;
    p.delayWidth = defaults.delayWidth;
    p.delayPingPong = defaults.delayPingPong;
    p.delayLowCut = defaults.delayLowCut;
    p.delayHighCut = defaults.delayHighCut;
    p.delayOutputDb = defaults.delayOutputDb;
    p.delayBypass = defaults.delayBypass;
}

void resetReverbStage(StemFxParams& p)
{
    const StemFxParams defaults;
    p.reverbType = defaults.reverbType;
    p.reverbPreDelayMs = defaults.reverbPreDelayMs;
    p.reverbSync = defaults.reverbSync;
    p.reverbDivision = defaults.reverbDivision;
    p.reverbDecaySec = defaults.reverbDecaySec;
    p.reverbRoom = defaults.reverbRoom;
    p.reverbDamp = defaults.reverbDamp;
    p.reverbWet = defaults.reverbWet;
    p.reverbLowCut = defaults.reverbLowCut;
    p.reverbHighCut = defaults.reverbHighCut;
    p.reverbWidth = defaults.reverbWidth;
    p.reverbEarly = defaults.reverbEarly;
    p.reverbOutputDb = defaults.reverbOutputDb;
    p.reverbBypass = defaults.reverbBypass;
}

// The ceiling is written by hand because a default record holds -0.1 dB, not the 0 dB wanted at
// rest.
void resetLimiterStage(StemFxParams& p)
{
    const StemFxParams defaults;
    p.limitInput = 0.0f;
    // At rest the ceiling sits at 0 dB so that an untouched channel is never limited.
    p.limitCeil = 0.0f;
    p.limitRelease = defaults.limitRelease;
    p.limitLookahead = defaults.limitLookahead;
    p.limitStereoLink = defaults.limitStereoLink;
    p.limitTruePeak = defaults.limitTruePeak;
    p.limitOutputDb = defaults.limitOutputDb;
    p.limitBypass = defaults.limitBypass;
    p.limitAutoRelease = defaults.limitAutoRelease;
    p.limitThresh = defaults.limitThresh;
}
} // namespace

void stemFxFromKnobs(StemFxParams& p)
{
    float low = knob(p.eqLow), mid = knob(p.eqMid), high = knob(p.eqHigh);
    float comp = knob(p.comp), delay = knob(p.delay), reverb = knob(p.reverb), limit = knob(p.limit);

    // A count of 4 or more is kept so the extra bands stay in use; a smaller one becomes exactly
    // 3, because bands 0 to 2 are all rewritten below.
    if (p.eq.numBands < 4)
        p.eq.numBands = 3;
    // A knob at 0.5 gives 0 dB. At 0.75 the low shelf gets +4 dB, the bell +3 dB and the high
    // shelf +3.5 dB; type, frequency and Q are overwritten too.
    p.eq.bands[0] = { eqtype::lowShelf, 180.0f, (low - 0.5f) * lowShelfSpanDb, 0.7f, 0, false };
    p.eq.bands[1] = { eqtype::bell, 1200.0f, (mid - 0.5f) * midBellSpanDb, 0.8f, 0, false };
    p.eq.bands[2] = { eqtype::highShelf, 3200.0f, (high - 0.5f) * highShelfSpanDb, 0.7f, 0, false };
    p.eq.bypass = false;

    // For example, comp 0.5 gives a -15 dB threshold, ratio 4.5 and 140 ms release.
    p.compThresh = -6.0f - compThreshSpanDb * comp;
    p.compRatio = 1.0f + compRatioSpan * comp;
    p.compAttack = 8.0f;
    p.compRelease = 80.0f + 120.0f * (1.0f - comp);
    p.compMakeup = 0.0f;
    // Knee, mix and bypass do not follow the knob, so edits to them survive until it reaches rest.
    if (comp <= knobAtRest)
    {
        p.compKnee = 3.0f;
        p.compMix = 1.0f;
        p.compBypass = false;
    }

    p.delayMix = delayMixSpan * delay;
    p.delayFeedback = clampSetting(0.22f + 0.35f * delay, 0.0f, 0.95f);
    if (delay <= knobAtRest)
        resetDelayStage(p);

    p.reverbWet = reverbWetSpan * reverb;
    p.reverbRoom = 0.25f + 0.55f * reverb;
    p.reverbDamp = 0.45f;
    // Has to follow the formulas: at zero they leave the room at 0.25, and the reset puts back
    // 0.45.
    if (reverb <= knobAtRest)
        resetReverbStage(p);

    p.limitInput = limitInputSpanDb * limit;
    p.limitCeil = clampSetting(-0.1f - 1.5f * limit, -6.0f, 0.0f);
    p.limitThresh = -0.5f - 3.5f * limit;
    if (limit <= knobAtRest)
        resetLimiterStage(p);
}

void stemFxKnobPositions(StemFxParams& p)
{
    // A knob whose band is not in use keeps its old position.
    if (p.eq.numBands >= 1)
        p.eqLow = knob(p.eq.bands[0].gain / lowShelfSpanDb + 0.5f);
    if (p.eq.numBands >= 2)
        p.eqMid = knob(p.eq.bands[1].gain / midBellSpanDb + 0.5f);
    if (p.eq.numBands >= 3)
        p.eqHigh = knob(p.eq.bands[2].gain / highShelfSpanDb + 0.5f);
    // Threshold and ratio each give a position and the knob shows their mean: -24 dB with ratio 1
    // gives (1 + 0) / 2 = 0.5. Running stemFxFromKnobs on that would store -15 dB and 4.5 instead.
    p.comp = (knob((-6.0f - p.compThresh) / compThreshSpanDb) + knob((p.compRatio - 1.0f) / compRatioSpan)) / 2.0f;
    p.delay = knob(p.delayMix / delayMixSpan);
    p.reverb = knob(p.reverbWet / reverbWetSpan);
    p.limit = knob(std::max(p.limitInput, 0.0f) / limitInputSpanDb);
}

juce::String stemName(int channel)
{
    return trackLabel(channel);
}
