#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** A part's upper-case tag ("KICK", "CLOSED", "808", "PIANO" ...): the generators' display name
    for drum and low-end parts, and the stem tag of exported files. MELODY parts are tagged by
    their instrument name. */
juce::String partTag(TrackId track, const PatternPart& part);
