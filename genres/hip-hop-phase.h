#pragma once

#include "song/listening-switches.h"

#include <juce_core/juce_core.h>

/** True while the listen strip's hip-hop phase A switch is on and the genre, lower-cased and
    without "-" and " ", contains "hiphop". The layer plan and the sound choice both ask it. */
bool isHipHopPhaseA(const juce::String& genre, const ListeningSwitches& switches);
