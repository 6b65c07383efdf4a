#pragma once

// The listen strip's switches that the composer reads. The editor and the processor set them
// on the message thread; the composer reads them on the same thread. A studio starts with the
// values below, so songs composed before the editor builds its listen strip use no performers
// and write no composition trace.
struct ListeningSwitches
{
    /** 0 or 1: no performers; 2: when the genre route asks for them; 3: for the performer genres. */
    int performanceEngineMode = 0;

    /** Turns the composition trace (strategy profile, genre profile, take id) on. */
    bool newEngineEnabled = false;

    /** The A/B letter of the take id: true gives "B". */
    bool listenSlotB = false;

    /** The hip-hop phase A variant of the layer plan, trend weights and sound choice. */
    bool hipHopPhaseA = true;
};
