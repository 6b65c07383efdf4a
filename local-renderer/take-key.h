#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

// A rendered take's key: named as the studio's key selector names keys, and moved exactly, by
// moving the composition's notes before it is rendered.
namespace takekey
{
/** The tonic of a key text ("F# minor", "Bb major", "C#"): 0..11, or -1 when it names none. */
int tonicOf(const juce::String& keyText);

/** The song's key as "A minor" / "C major", the tonic spelled as the key selector spells it. */
juce::String keyName(const Arrangement& song);

/** Moves the song's pitched tracks (808s, bass, melody and the FX risers, with their parts and
    the melodic parts) to the tonic, by the shortest way (-6..+5 semitones); drums stay. Returns
    the semitones moved. */
int moveToTonic(Arrangement& song, int tonic);
} // namespace takekey
