#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

// The composed song's notes as the take's transcription lists them: one track object per lane
// and part ({"track", "name", "source", "role", "notes": [{"start", "end", "pitch",
// "velocity"}]}), times in seconds at the song's tempo, notes that start after the song's end
// left out and the last ones cut at it.
juce::var compositionTracks(const Arrangement& song, double songSeconds);
