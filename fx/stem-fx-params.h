#pragma once

#include "fx/eq-settings.h"
#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** Every song track has a stem channel; kMixStemIndex names the whole mix. */
constexpr int stemChannelCount = kTrackCount;

/** The editable effect setting of one mix channel: seven macro knobs (0..1) and the detailed
    settings of the five insert stages they drive. Field names are the keys of the stored
    "Stem" tree. */
struct StemFxParams
{
    bool enabled = true;

    float eqLow = 0.5f;
    float eqMid = 0.5f;
    float eqHigh = 0.5f;
    float comp = 0.0f;
    float delay = 0.0f;
    float reverb = 0.0f;
    float limit = 0.0f;

    ParametricEqState eq;

    float compThresh = -6.0f;
    float compRatio = 1.0f;
    float compAttack = 8.0f;
    float compRelease = 200.0f;
    float compMakeup = 0.0f;
    float compKnee = 3.0f;
    float compMix = 1.0f;
    bool compBypass = false;

    float delayTime = 375.0f;
    float delayFeedback = 0.22f;
    float delayMix = 0.0f;
    bool delaySync = false;
    int delayDivision = 3;
    float delayWidth = 1.0f;
    bool delayPingPong = false;
    float delayLowCut = 0.0f;
    float delayHighCut = 20000.0f;
    float delayOutputDb = 0.0f;
    bool delayBypass = false;

    int reverbType = 0;
    float reverbPreDelayMs = 12.0f;
    bool reverbSync = false;
    int reverbDivision = 1;
    float reverbDecaySec = 1.6f;
    float reverbRoom = 0.45f;
    float reverbDamp = 0.45f;
    float reverbWet = 0.0f;
    float reverbLowCut = 120.0f;
    float reverbHighCut = 12000.0f;
    float reverbWidth = 1.0f;
    float reverbEarly = 0.55f;
    float reverbOutputDb = 0.0f;
    bool reverbBypass = false;

    float limitInput = 0.0f;
    float limitCeil = -0.1f;
    float limitRelease = 120.0f;
    float limitLookahead = 1.0f;
    float limitStereoLink = 1.0f;
    bool limitTruePeak = false;
    float limitOutputDb = 0.0f;
    bool limitBypass = false;
    bool limitAutoRelease = false;
    // An older threshold setting, stored beside the ceiling but not played.
    float limitThresh = -0.5f;
};

/** Rewrites the detailed settings from the seven knobs; enabled and bands 3..7 are kept. */
void stemFxFromKnobs(StemFxParams& params);

/** Sets the seven knobs from the detailed settings, each held to 0..1. */
void stemFxKnobPositions(StemFxParams& params);

/** "KICK" .. "FX SAMPLES" for channels 0..7, "MIX" for 8, otherwise empty. */
juce::String stemName(int channel);
