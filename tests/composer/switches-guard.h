#pragma once

#include "song/listening-switches.h"

// Keeps the process-wide listening switches as a test found them, so tests stay independent.
struct ListeningSwitchesGuard
{
    int mode = listening::performanceEngineMode;
    bool newEngine = listening::newEngineEnabled;
    bool slotB = listening::listenSlotB;
    bool phaseA = listening::hipHopPhaseA;

    ~ListeningSwitchesGuard()
    {
        listening::performanceEngineMode = mode;
        listening::newEngineEnabled = newEngine;
        listening::listenSlotB = slotB;
        listening::hipHopPhaseA = phaseA;
    }

    /** The values the editor's listen strip sets when it opens: performers, trace, slot B, phase A. */
    static void setEditorValues()
    {
        listening::performanceEngineMode = 3;
        listening::newEngineEnabled = true;
        listening::listenSlotB = true;
        listening::hipHopPhaseA = true;
    }
};
