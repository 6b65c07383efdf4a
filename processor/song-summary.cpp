/*
 * Builds short texts about a song from the values passed in and keeps no state of its own.
 */
#include "processor/song-summary.h"

#include "song/arrangement.h"

#include <array>

juce::String rootNoteName(int rootNote)
{
    static constexpr std::array<const char*, 12> names { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    // In C++ the remainder of a negative number is zero or negative: -1 gives -1, which is lifted
    // to 11, "B". Without that step the array index would be out of range.
    auto pitchClass = rootNote % 12;
    if (pitchClass < 0)
        pitchClass += 12;
    return names[static_cast<size_t>(pitchClass)];
}

juce::String songSummaryLine(const Arrangement& song, const juce::String& projectName)
{
    constexpr const char* separator = "  |  ";
    auto line = song.family + separator + rootNoteName(song.rootNote) + (song.isMinor ? " minor" : " major") + separator
                + juce::String(song.bpm) + " BPM" + separator + juce::String(song.bars) + " bars";
    if (projectName.isNotEmpty())
        line << separator << projectName;
    return line;
}

juce::String mostCountedWord(const std::map<juce::String, int>& counts)
{
    juce::String best;
    int bestCount = 0;
    // The map runs in key order and only a strictly higher count replaces the best, so a tie keeps
    // the earlier word.
    for (const auto& [word, count] : counts)
        if (best.isEmpty() || count > bestCount)
        {
            best = word;
            bestCount = count;
        }
    return best;
}
