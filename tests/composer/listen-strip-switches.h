#pragma once

#include "song/listening-switches.h"

/** The values the editor's listen strip sets when it opens: performers, trace, slot B, phase A. */
inline ListeningSwitches editorListenStripSwitches()
{
    ListeningSwitches switches;
    switches.performanceEngineMode = 3;
    switches.newEngineEnabled = true;
    switches.listenSlotB = true;
    switches.hipHopPhaseA = true;
    return switches;
}
