#pragma once

#include <array>

// The built-in SoundFont slots in load order: the file each is loaded from and the gain
// its output is mixed at. Slot numbers are the bank's font ids.
namespace instrument_slots
{
struct Slot
{
    const char* fileName;
    float outputGain;
};

inline constexpr int kPiano = 0;
inline constexpr int kGuitar = 1;
inline constexpr int kGeneralMidi = 2;
inline constexpr int kTrapTextures = 3;
inline constexpr int kSteelGuitar = 5;
inline constexpr int kCleanElectric = 6;

inline constexpr std::array<Slot, 18> kSlots { {
    { "freepats-natural-piano.sf2", 0.92f },
    { "freepats-natural-guitar.sf2", 0.88f },
    { "florestan-subset.sf2", 0.62f },
    { "veltor-trap-textures.sf2", 0.85f },
    { "studio-grand.sf2", 0.9f },
    { "steel-guitar.sf2", 0.88f },
    { "clean-electric.sf2", 0.75f },
    { "surge-lead.sf2", 0.65f },
    { "fifths-lead.sf2", 0.55f },
    { "choir-pad.sf2", 0.55f },
    { "sweep-pad.sf2", 0.6f },
    { "fm-electric.sf2", 0.7f },
    { "kalimba.sf2", 0.8f },
    { "finger-bass.sf2", 0.8f },
    { "synth-strings.sf2", 0.55f },
    { "distorted-electric.sf2", 0.55f },
    { "drawbar-organ.sf2", 0.6f },
    { "tenor-sax.sf2", 0.7f },
} };

inline constexpr int kSlotCount = (int) kSlots.size();
} // namespace instrument_slots
