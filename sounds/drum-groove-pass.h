#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The first content pass: for one song in four outside trap and hip-hop, the composed kick,
// snare and hats are replaced by a groove from the producer's drum-groove MIDI files.

/** One usable drum note of a groove file, in song ticks. */
struct DrumGrooveHit
{
    int tick = 0;
    int note = 0;
    int velocity = 0;
};

struct DrumGroove
{
    std::vector<DrumGrooveHit> hits;
    int highestTick = 0;
};

/** The groove of one file, or nothing when the file is unusable for the song. */
std::optional<DrumGroove> readDrumGroove(const juce::File& file, const Arrangement& song);

/** Runs the pass; an empty folder means the genre folder's "MIDI/Drum Grooves". */
void applyDrumGrooveMidi(Arrangement& song, const juce::File& folder);
