#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

/** Names the notes a MELODY part had when a sound was asked for it, so that an answer that
    arrives after the notes (or the song's tempo, bars or seed) changed can be told apart:
    lowercase hexadecimal of a hash over the song's seed, bars, ticks per quarter note and
    tempo and each note's start, length, pitch, velocity and gain. Empty when the part index
    is not one of the MELODY track's parts. */
juce::String notesSignature(const Arrangement& song, int part);
