/*
 * Overwrites four fields of the caller's switches and leaves every other field as it was.
 */
#include "editor/composer-switches.h"

namespace
{
constexpr int performersForPerformerGenres = 3;
}

void applyWindowComposerSwitches(ListeningSwitches& switches)
{
    switches.performanceEngineMode = performersForPerformerGenres;
    switches.listenSlotB = true;
    switches.newEngineEnabled = true;
    switches.hipHopPhaseA = true;
}
