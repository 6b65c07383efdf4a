#pragma once

#include "song/arrangement.h"

#include <vector>

// The part effects that each melodic part starts with, voiced for keys, guitar or anything
// else. The fields carry the names of the engine's channel settings so that the part FX bank
// can copy them one by one: the bank resets every part channel to its disabled default,
// then gives the MELODY channel of each planned part index these settings.

struct EqBandDefault
{
    int type;       // 0 low shelf, 1 bell, 2 high shelf
    float freqHz;
    float gainDb;
    float q;
};

struct MelodicPartFxSettings
{
    bool enabled = true;
    float eqLow = 0.40625f, eqMid = 0.416667f, eqHigh = 0.5f, comp = 0.542857f;
    float delay = 0.0f, reverb = 0.0f, limit = 0.0f;
    bool eqBypass = false;
    std::vector<EqBandDefault> eqBands { { 0, 180.0f, -1.5f, 0.7f }, { 1, 320.0f, -1.0f, 0.8f }, { 2, 3200.0f, 0.0f, 0.7f } };
    float compThresh = -24.0f, compRatio = 1.6f, compAttack = 25.0f, compRelease = 150.0f;
    float compMakeup = 0.0f, compKnee = 3.0f, compMix = 0.65f;
    bool compBypass = false;
    float delayTime = 375.0f, delayFeedback = 0.18f, delayMix = 0.0f;
    bool delaySync = true;
    int delayDivision = 3;
    float delayWidth = 0.8f;
    bool delayPingPong = false;
    float delayLowCut = 220.0f, delayHighCut = 5200.0f, delayOutputDb = 0.0f;
    bool delayBypass = false;
    int reverbType = 2;
    float reverbPreDelayMs = 22.0f;
    bool reverbSync = false;
    int reverbDivision = 1;
    float reverbDecaySec = 0.0f, reverbRoom = 0.35f, reverbDamp = 0.45f, reverbWet = 0.0f;
    float reverbLowCut = 200.0f, reverbHighCut = 7000.0f, reverbWidth = 0.85f, reverbEarly = 0.55f, reverbOutputDb = 0.0f;
    bool reverbBypass = false;
    bool limitBypass = true; // the rest of the limiter keeps its defaults
};

struct MelodicPartFx
{
    int partIndex = 0; // the part index of the MELODY channel
    MelodicPartFxSettings settings;
};

/** How many melodic parts get part effects; later parts keep the disabled defaults. */
inline constexpr int kMelodicPartFxLimit = 8;

/** The settings of the MELODY part channels for the song's first eight melodic parts. */
std::vector<MelodicPartFx> melodicPartFxPlan(const Arrangement& song);
