#include "genres/hip-hop-phase.h"

#include "song/listening-switches.h"

bool isHipHopPhaseA(const juce::String& genre)
{
    if (!listening::hipHopPhaseA)
        return false;
    return genre.toLowerCase().removeCharacters("- ").contains("hiphop");
}
