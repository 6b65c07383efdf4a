#include "song/listening-switches.h"

namespace listening
{
// Load values: songs composed before the editor builds its listen strip use no performers
// and write no composition trace.
int performanceEngineMode = 0;
bool newEngineEnabled = false;
bool listenSlotB = false;
bool hipHopPhaseA = true;
} // namespace listening
