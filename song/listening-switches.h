#pragma once

// Process-wide switches of the listen strip that the composer reads. The editor and the
// processor write them on the message thread; the composer reads them on the same thread.
namespace listening
{
/** 0 or 1: no performers; 2: when the genre route asks for them; 3: for the performer genres. */
extern int performanceEngineMode;

/** Turns the composition trace (strategy profile, genre profile, take id) on. */
extern bool newEngineEnabled;

/** The A/B letter of the take id: true gives "B". */
extern bool listenSlotB;

/** The hip-hop phase A variant of the layer plan, trend weights and sound choice. */
extern bool hipHopPhaseA;
} // namespace listening
