/*
 * Hands the framework a newly allocated processor, which the caller owns.
 */
#include "processor/veltor-tromz-processor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VeltorTromzProcessor();
}
