#pragma once

#include "fx/fx-processor.h"

/** A prepared copy of the plug-in effect rack as an export job drives it: the job prepares
    and resets it, tells it the transport before every block and runs its channels (track and
    part as in FxProcessor; 100 + n vocal slot n, -1 the master). Only the job uses it while
    it runs, so process never finds it busy. */
class ExportEffectRack : public FxProcessor
{
public:
    virtual void prepare(double sampleRate, int blockSize) = 0;
    virtual void reset() = 0;
    /** The song's transport for the next block: position in quarter notes at the tempo. */
    virtual void setTransport(bool playing, double bpm, double positionQuarterNotes) = 0;
    /** True when any channel other than the master holds an active effect. */
    virtual bool hasAnyActiveFx() const = 0;
};

/** The rack channel of the whole mix. */
inline constexpr int kRackMasterTrack = -1;
/** Vocal slot n runs on rack track kRackFirstVocalTrack + n, part -1. */
inline constexpr int kRackFirstVocalTrack = 100;
