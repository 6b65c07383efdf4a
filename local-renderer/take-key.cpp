/*
 * Handles a song's key as a tonic from 0 (C) to 11 (B), which is also the index into the two
 * spelling tables. A caller must rule out tonicOf's -1 before calling moveToTonic, which would
 * wrap it round to 11 and move the song to B.
 */
#include "local-renderer/take-key.h"

#include <algorithm>
#include <array>

namespace takekey
{
namespace
{
constexpr std::array<const char*, 12> kKeyNames { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
// Other spellings of the same tonics that a request may carry.
constexpr std::array<const char*, 12> kOtherSpellings { "B#", "Db", "", "D#", "Fb", "E#", "Gb", "", "G#", "", "A#", "Cb" };

void shift(std::vector<NoteEvent>& notes, int semitones)
{
    // A pitch pushed past either end stays there: 126 moved by +3 becomes 127.
    for (auto& note : notes)
        note.pitch = std::clamp(note.pitch + semitones, 0, 127);
}
} // namespace

int tonicOf(const juce::String& keyText)
{
    const auto tonic = keyText.trim().upToFirstOccurrenceOf(" ", false, false);
    // "Gb minor" matches in the second table and gives 6, which keyName then spells "F#".
    for (int index = 0; index < 12; ++index)
        if (tonic.equalsIgnoreCase(kKeyNames[(size_t) index])
            || (*kOtherSpellings[(size_t) index] != 0 && tonic.equalsIgnoreCase(kOtherSpellings[(size_t) index])))
            return index;
    return -1;
}

juce::String keyName(const Arrangement& song)
{
    return juce::String(kKeyNames[(size_t) (((song.rootNote % 12) + 12) % 12)]) + (song.isMinor ? " minor" : " major");
}

int moveToTonic(Arrangement& song, int tonic)
{
    // From A (9) to C (0) this gives 3; from C to A it gives 9, which becomes -3; six semitones
    // become -6.
    int semitones = ((tonic - song.rootNote) % 12 + 12) % 12;
    if (semitones > 5)
        semitones -= 12;
    if (semitones == 0)
        return 0;
    for (const auto track : { TrackId::Eight08s, TrackId::Bass, TrackId::Melody, TrackId::FxSamples })
    {
        shift(song.tracks[(size_t) trackIndex(track)].notes, semitones);
        for (auto& part : song.parts(track))
            shift(part.notes, semitones);
    }
    for (auto& part : song.melodicParts)
        shift(part.notes, semitones);
    song.rootNote = ((tonic % 12) + 12) % 12;
    return semitones;
}
} // namespace takekey
