/*
 * Gathers one chain's meter readings into plain structs for drawing. Each reading is its own
 * relaxed atomic load, so a value is whole in itself but carries no ordering with the values
 * loaded beside it. The settings shown with them come from the chain's accessors, and the ring
 * histories are unrolled on the way out.
 */
#include "fx/fx-meter-snapshots.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The slot at next is the one written next, so in a full ring it holds the oldest reading: with
// next = 5 the copy runs from 5 to 95, then from 0 to 4. out must have room for fxHistoryLength
// floats.
void copyHistoryOldestFirst(const std::array<std::atomic<float>, fxHistoryLength>& ring, int next, float* out)
{
    // The remainder of a negative number is negative in C++, so the length is added before the
    // second modulo: -1 becomes 95, a valid index.
    int start = ((next % fxHistoryLength) + fxHistoryLength) % fxHistoryLength;
    for (int k = 0; k < fxHistoryLength; ++k)
        out[k] = ring[static_cast<size_t>((start + k) % fxHistoryLength)].load(relaxed);
}
} // namespace

CompMeterSnapshot compMeterSnapshot(const MixFx& fx)
{
    CompMeterSnapshot s;
    s.gainReductionDb = fx.compGainReductionDb.load(relaxed);
    s.inputDb = fx.compInputDb.load(relaxed);
    s.outputDb = fx.compOutputDb.load(relaxed);
    copyHistoryOldestFirst(fx.compHistory, fx.compHistoryNext.load(relaxed), s.history);
    return s;
}

DelayMeterSnapshot delayMeterSnapshot(const MixFx& fx)
{
    DelaySettings settings = fx.delaySettings();
    DelayMeterSnapshot s;
    s.delayMs = fx.delayEffectiveMs.load(relaxed);
    s.sync = settings.sync;
    s.division = settings.division;
    s.bpm = static_cast<float>(fx.getTempo().bpm());
    s.feedback = settings.feedback;
    s.pingPong = settings.pingPong;
    s.levelLeft = fx.delayLevelLeft.load(relaxed);
    s.levelRight = fx.delayLevelRight.load(relaxed);
    return s;
}

ReverbMeterSnapshot reverbMeterSnapshot(const MixFx& fx)
{
    const ReverbSettings& settings = fx.reverbSettings();
    ReverbMeterSnapshot s;
    s.type = settings.type;
    s.preDelayMs = fx.reverbEffectivePreDelayMs.load(relaxed);
    s.decaySec = settings.decaySec;
    s.size = settings.size;
    s.damping = settings.damping;
    s.early = settings.early;
    s.tailLeft = fx.reverbTailLeft.load(relaxed);
    s.tailRight = fx.reverbTailRight.load(relaxed);
    return s;
}

LimiterMeterSnapshot limiterMeterSnapshot(const MixFx& fx)
{
    LimiterMeterSnapshot s;
    s.gainReductionDb = fx.limiterGainReductionDb.load(relaxed);
    s.inputLeftDb = fx.limiterInputLeftDb.load(relaxed);
    s.inputRightDb = fx.limiterInputRightDb.load(relaxed);
    s.outputLeftDb = fx.limiterOutputLeftDb.load(relaxed);
    s.outputRightDb = fx.limiterOutputRightDb.load(relaxed);
    s.over = fx.limiterOver.load(relaxed);
    s.ceilingDb = fx.limiterSettings().ceilingDb;
    copyHistoryOldestFirst(fx.limiterHistory, fx.limiterHistoryNext.load(relaxed), s.history);
    return s;
}
