#pragma once

#include "song/listening-switches.h"

/** The composer switches the window sets once it exists: performers for the performer genres,
    slot B, the composition trace and hip-hop phase A, written in that order. Songs composed
    before the window (the first song, a restored state's song) keep the starting values. */
void applyWindowComposerSwitches(ListeningSwitches& switches);
