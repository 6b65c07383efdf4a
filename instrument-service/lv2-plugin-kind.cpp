/*
 * Ports are looked at only without a resolved class: a resolved non-generator is no instrument
 * whatever its ports.
 */
#include "instrument-service/lv2-plugin-kind.h"

bool isLv2Instrument(const Lv2PluginFacts& facts)
{
    if (facts.classResolved)
        return facts.classIsGenerator;
    return facts.takesEvents && facts.audioOutputs > 0 && facts.audioInputs == 0;
}
