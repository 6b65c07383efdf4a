#pragma once

#include "fx/mix-fx.h"

// What the effect meters draw: one chain's readings gathered at one moment. A snapshot may
// mix two successive blocks, since the readings are written without a lock.

struct CompMeterSnapshot
{
    float gainReductionDb = 0.0f;
    float inputDb = -100.0f;
    float outputDb = -100.0f;
    float history[fxHistoryLength] {};
    int historyCount = fxHistoryLength;
};

struct DelayMeterSnapshot
{
    float delayMs = 375.0f;
    bool sync = false;
    int division = 3;
    float bpm = 140.0f;
    float feedback = 0.0f;
    bool pingPong = false;
    float levelLeft = 0.0f;
    float levelRight = 0.0f;
};

struct ReverbMeterSnapshot
{
    int type = 0;
    float preDelayMs = 12.0f;
    float decaySec = 1.6f;
    float size = 0.45f;
    float damping = 0.45f;
    float early = 0.55f;
    float tailLeft = 0.0f;
    float tailRight = 0.0f;
};

struct LimiterMeterSnapshot
{
    float gainReductionDb = 0.0f;
    float inputLeftDb = -100.0f;
    float inputRightDb = -100.0f;
    float outputLeftDb = -100.0f;
    float outputRightDb = -100.0f;
    bool over = false;
    float ceilingDb = -1.0f;
    float history[fxHistoryLength] {};
    int historyCount = fxHistoryLength;
};

/** Histories come out oldest first. */
CompMeterSnapshot compMeterSnapshot(const MixFx& fx);
DelayMeterSnapshot delayMeterSnapshot(const MixFx& fx);
ReverbMeterSnapshot reverbMeterSnapshot(const MixFx& fx);
LimiterMeterSnapshot limiterMeterSnapshot(const MixFx& fx);
