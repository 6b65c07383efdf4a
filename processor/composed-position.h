#pragma once

/** Where the composed song's play position goes after a block that moved it. */
struct PositionAdvance
{
    double positionBeats = 0.0;
    /** A full song reached its end: the transport stops and the engine is reset. */
    bool stopped = false;
};

/**
    Moves the position on by one block at the tempo. At the loop end a pattern wraps, and so
    does a full song while a vocal take records; otherwise a full song stops at 0. A loop
    length or rate that is not positive never reaches the arithmetic: the position stays.
*/
PositionAdvance advanceComposedPosition(double positionBeats, double bpm, int numSamples, double sampleRate,
                                        double loopBeats, bool fullSong, bool recording);
