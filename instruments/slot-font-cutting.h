#pragma once

#include "instruments/sf2-file.h"

#include <array>

// Which General MIDI preset of the source font fills each preset of each built-in slot
// file. Slot files hold their presets in bank 0 with program numbers equal to the preset
// index the bank asks for, so file order and sorted order agree.
namespace slot_font_cutting
{
struct SlotPreset
{
    int slot;
    int presetIndex;
    int sourceBank;
    int sourceProgram;
};

inline constexpr std::array<SlotPreset, 35> kSlotPresets { {
    { 0, 0, 0, 0 },    // acoustic grand piano
    { 1, 0, 0, 24 },   // nylon-string guitar
    { 2, 0, 0, 0 },    // acoustic grand piano
    { 2, 1, 0, 4 },    // electric piano
    { 2, 2, 0, 9 },    // glockenspiel: bells
    { 2, 3, 0, 11 },   // vibraphone
    { 2, 4, 0, 16 },   // drawbar organ
    { 2, 5, 0, 24 },   // nylon-string guitar
    { 2, 6, 0, 38 },   // synth bass: bass and 808 parts
    { 2, 7, 0, 48 },   // string ensemble
    { 2, 8, 0, 45 },   // pizzicato strings
    { 2, 9, 0, 56 },   // trumpet
    { 2, 10, 0, 71 },  // clarinet
    { 2, 11, 0, 73 },  // flute
    { 2, 12, 0, 81 },  // sawtooth lead
    { 2, 13, 0, 52 },  // choir aahs
    { 2, 14, 0, 89 },  // warm pad
    { 2, 15, 0, 46 },  // orchestral harp
    { 3, 0, 0, 75 },   // pan flute: air reed
    { 3, 1, 0, 92 },   // bowed pad: shadow ensemble
    { 3, 2, 0, 12 },   // marimba: muted mallet
    { 4, 0, 0, 0 },    // acoustic grand piano
    { 5, 0, 0, 25 },   // steel-string guitar
    { 6, 0, 0, 27 },   // clean electric guitar
    { 7, 0, 0, 81 },   // sawtooth lead
    { 8, 0, 0, 86 },   // fifths lead
    { 9, 0, 0, 91 },   // choir pad
    { 10, 0, 0, 95 },  // sweep pad
    { 11, 0, 0, 5 },   // FM electric piano
    { 12, 0, 0, 108 }, // kalimba
    { 13, 0, 0, 33 },  // fingered electric bass
    { 14, 0, 0, 50 },  // synth strings
    { 15, 0, 0, 30 },  // distortion guitar
    { 16, 0, 0, 16 },  // drawbar organ
    { 17, 0, 0, 66 },  // tenor sax
} };

/** A font holding the chosen presets of `source`, in order, as bank 0 programs 0, 1, ...,
    with only the instruments and samples they use. False with a reason when a preset is
    missing from the source. */
bool cutPresets(const sf2::FontFile& source, const std::vector<std::pair<int, int>>& bankAndProgram,
                const juce::String& name, sf2::FontFile& result, juce::String& error);

/** Cuts every slot file of the bank from a General MIDI font into the folder. */
bool cutSlotFiles(const juce::File& generalMidiFont, const juce::File& folder, juce::String& error);
} // namespace slot_font_cutting
