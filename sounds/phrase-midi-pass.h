#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <optional>

// The fourth content pass: the lead takes a melody phrase from the producer's "Melody MIDI"
// files, mapped into the song's key and scale, fitted to the instrument and repeated.

struct PhraseKey
{
    int root = 0;
    bool minor = true;
};

/** The key in a file name ending " - <root> <maj|min>", e.g. "Night - Eb min"; none otherwise. */
std::optional<PhraseKey> keyFromPhraseName(const juce::String& nameWithoutExtension);

/** "Guitar", "Piano", "Pad", "Strings" or "Synth": the kind of instrument a preset plays. */
juce::String phraseInstrumentKind(const juce::String& presetId);

/** Runs the pass; a non-empty folder path replaces the folder searched. */
void applyPhraseMidi(Arrangement& song, const juce::String& folderPath);
