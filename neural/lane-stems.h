#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** The separated-stem file of one lane (0..7) of a neural take's song, or of one part of it
    (-1 = the lane as a whole), as the take record's transcription "stems" names it, with the
    lane's default stem as the fallback for a lane of one part (for KICK, SNARE and HATS the
    drum split's component beside the "drums" stem). Only an existing regular file
    inside the take folder is returned (its full path after following links); empty when
    there is none. Reads the file system only. */
juce::String stemFileForLane(const juce::var& takeRecord, const Arrangement& song, int lane, int part,
                             const juce::File& takeFolder);
