#pragma once

#include "genres/hip-hop-phase.h"

#include <juce_core/juce_core.h>

struct InstSpec;

// Seeded choosers that turn a genre and a wanted kind of sound into one row of the preset
// catalogue's main table. Both always answer with a row; the same arguments give the same row.

/** The 808, bass, lead, piano ... preset for the genre: hand-written genre rules first, then a
    seeded pick among the role's rows. darkPocket steers hip-hop towards tape and Rhodes sounds,
    and so does the studio's hip-hop phase A switch. Never null. */
const InstSpec* presetForRole(const juce::String& genre, const juce::String& role, int seed, bool darkPocket,
                              const ListeningSwitches& switches);

/** The best-scoring row of a category: the preferred sound class wins, excluded ids lose,
    a seeded jitter breaks the rest, and preferTape favours tape sounds. Only the first
    excludedCount entries of excludedIds count. Never null. */
const InstSpec* pickCategoryPreset(const juce::String& genre, const juce::String& category, const juce::String& preferredClass,
                                   int seed, bool preferTape, const juce::StringArray& excludedIds, int excludedCount);

/** The sound class word of a catalogue row ("ep", "bell", "pad", "pluck" ...). */
juce::String presetSoundClass(const InstSpec& record);

/** True exactly for "trap", "drill" and "phonk" (case-sensitive). */
bool isTrapDrillPhonk(const juce::String& genre);
