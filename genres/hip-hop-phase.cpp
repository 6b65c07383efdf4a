/*
 * Tests the switch first, then the folded genre, so "Hip-Hop" matches.
 */
#include "genres/hip-hop-phase.h"

bool isHipHopPhaseA(const juce::String& genre, const ListeningSwitches& switches)
{
    if (!switches.hipHopPhaseA)
        return false;
    return genre.toLowerCase().removeCharacters("- ").contains("hiphop");
}
