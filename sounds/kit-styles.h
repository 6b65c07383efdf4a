#pragma once

#include <juce_core/juce_core.h>

#include <span>

/** One built-in drum kit style: its identity, the genres it suits and the settings of the
    synthesised drums. The built-in kit folders on disk carry the same ids. */
struct KitStyle
{
    const char* id;     // kebab-case, unique; also the name of the kit's folder
    const char* name;   // display text
    const char* era;    // "Modern" or "Retro"
    const char* genres; // canonical genre ids joined by "|"
    float kickFreq;     // Hz
    float kickSweep;
    float kickDecay;    // seconds
    float kickClick;
    float kickDrive;
    float snareFreq;    // Hz
    float snareNoise;   // 0..1
    float snareDecay;   // seconds
    float snareToneDecay;
    float hatTone;
    float hatLevel;
    float percFreq;     // Hz
    float percDecay;    // seconds
    float percNoise;    // 0..1
};

/** The 25 kit styles in table order. */
std::span<const KitStyle> kitStyles();

/** The row with exactly this id, or nullptr. */
const KitStyle* findKitStyle(const juce::String& id);

/** The row with this id, else the first row ("trap-modern"). Safe on the audio thread. */
const KitStyle& kitStyleOrDefault(const juce::String& id);
