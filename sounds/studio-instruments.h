#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

// Gives melodic parts the built-in SoundFont instruments or a modal resonator when the
// instrument's SoundFont is installed, and a live-band bass the finger bass.

struct NoteRange
{
    int lowest = 0;
    int highest = 127;
};

/** The playable notes of a studio preset; 0..127 for any other id. */
NoteRange studioNoteRange(const juce::String& presetId);

/** The SoundFont file a studio preset plays (empty for any other id). */
juce::String studioSoundFontFile(const juce::String& presetId);

/** The user's Instruments folder that holds the installed SoundFonts. */
juce::File studioInstrumentsFolder();

/** The pitch moved by whole octaves into the range (raised first, then lowered). */
int foldIntoRange(int pitch, NoteRange range);

void assignStudioInstruments(Arrangement& song);
