/*
 * Computes the next beat position purely from its arguments.
 */
#include "processor/composed-position.h"

#include <cmath>

PositionAdvance advanceComposedPosition(double positionBeats, double bpm, int numSamples, double sampleRate,
                                        double loopBeats, bool fullSong, bool recording)
{
    // The negated comparisons also catch NaN, which a plain "<= 0" would let through.
    if (!(loopBeats > 0.0) || !(sampleRate > 0.0) || !std::isfinite(bpm) || !std::isfinite(positionBeats))
        return { std::isfinite(positionBeats) ? positionBeats : 0.0, false };

    // At 120 bpm, 441 samples at 44,100 Hz add 0.02 beats.
    PositionAdvance next { positionBeats + bpm * numSamples / 60.0 / sampleRate, false };
    if (next.positionBeats >= loopBeats)
    {
        if (fullSong && !recording)
            next = { 0.0, true };
        else
            next.positionBeats = std::fmod(next.positionBeats, loopBeats);
    }
    return next;
}
