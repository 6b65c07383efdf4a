/*
 * Brings settings records into the ranges the stages work with. Each record function copies its
 * input, then overwrites the numeric fields with held values, so the switches pass through
 * unchanged. Delay and reverb share the two cut rules, where one end means off.
 */
#include "fx/fx-settings.h"

#include <algorithm>

// A small positive value is raised, not switched off: 5 gives 20, while 0, negatives and NaN give
// 0.
float clampedLowCutHz(float hz)
{
    return hz > 0.0f ? clampSetting(hz, 20.0f, 2000.0f) : 0.0f;
}

// NaN fails the comparison and so turns the cut off; 500 gives 1000 and 19999.5 gives 20000.
float clampedHighCutHz(float hz)
{
    return hz < 19999.0f ? clampSetting(hz, 1000.0f, 20000.0f) : 20000.0f;
}

DelaySettings clampedDelaySettings(const DelaySettings& s)
{
    DelaySettings r = s;
    r.timeMs = clampSetting(s.timeMs, 1.0f, 2000.0f);
    r.division = std::clamp(s.division, 0, 13);
    r.feedback = clampSetting(s.feedback, 0.0f, 0.95f);
    r.mix = clampSetting(s.mix, 0.0f, 1.0f);
    r.width = clampSetting(s.width, 0.0f, 1.5f);
    r.lowCutHz = clampedLowCutHz(s.lowCutHz);
    r.highCutHz = clampedHighCutHz(s.highCutHz);
    r.outputDb = clampSetting(s.outputDb, -12.0f, 6.0f);
    return r;
}

ReverbSettings clampedReverbSettings(const ReverbSettings& s)
{
    ReverbSettings r = s;
    r.type = std::clamp(s.type, 0, 5);
    r.preDelayMs = clampSetting(s.preDelayMs, 0.0f, 250.0f);
    r.division = std::clamp(s.division, 0, 11);
    r.decaySec = clampSetting(s.decaySec, 0.1f, 20.0f);
    r.size = clampSetting(s.size, 0.0f, 1.0f);
    r.damping = clampSetting(s.damping, 0.0f, 1.0f);
    r.lowCutHz = clampedLowCutHz(s.lowCutHz);
    r.highCutHz = clampedHighCutHz(s.highCutHz);
    r.width = clampSetting(s.width, 0.0f, 1.0f);
    r.early = clampSetting(s.early, 0.0f, 1.0f);
    r.mix = clampSetting(s.mix, 0.0f, 1.0f);
    r.outputDb = clampSetting(s.outputDb, -12.0f, 6.0f);
    return r;
}

LimiterSettings clampedLimiterSettings(const LimiterSettings& s)
{
    LimiterSettings r = s;
    r.inputDb = clampSetting(s.inputDb, -12.0f, 18.0f);
    // A NaN ceiling lands on -6 dB, the low end, not on the default.
    r.ceilingDb = clampSetting(s.ceilingDb, -6.0f, 0.0f);
    r.releaseMs = clampSetting(s.releaseMs, 20.0f, 1000.0f);
    r.lookaheadMs = clampSetting(s.lookaheadMs, 0.0f, 10.0f);
    r.stereoLink = clampSetting(s.stereoLink, 0.0f, 1.0f);
    r.outputDb = clampSetting(s.outputDb, -12.0f, 3.0f);
    return r;
}
