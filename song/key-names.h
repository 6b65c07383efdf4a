#pragma once

#include <juce_core/juce_core.h>

#include <array>

// How the studio names keys in summaries and logs: flats for the black keys except C# and
// F#, the way producers usually read them.
inline constexpr std::array<const char*, 12> kPitchClassNames { "C", "C#", "D", "Eb", "E", "F",
                                                                "F#", "G", "Ab", "A", "Bb", "B" };

/** The name of the note's pitch class; any int is wrapped into 0..11 (-1 is "B"). */
inline const char* pitchClassName(int note)
{
    return kPitchClassNames[static_cast<size_t>(((note % 12) + 12) % 12)];
}

/** "A minor", "Eb major". */
inline juce::String keyName(int rootNote, bool isMinor)
{
    return juce::String(pitchClassName(rootNote)) + (isMinor ? " minor" : " major");
}
