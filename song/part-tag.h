#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** A part's upper-case tag ("KICK", "CLOSED", "808" ...): the generators' display name for drum
    and low-end parts, and the export's stem tag. Not meant for the MELODY track. */
juce::String partTag(TrackId track, const PatternPart& part);
