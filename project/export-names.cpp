/*
 * Builds an export's file name from song data, and separately turns a name into a file inside a
 * folder. The free text goes through one character filter piece by piece, while the joining
 * underscores and the tempo are added outside it. The folder step does not rely on that filter: it
 * checks whatever name it is given.
 */
#include "project/export-names.h"

#include "fx/stem-fx-params.h"
#include "song/key-names.h"
#include "song/part-tag.h"

namespace
{
constexpr const char* kNamePrefix = "VELTOR_";
constexpr const char* kMajorSuffix = "maj";
constexpr const char* kMinorSuffix = "min";
// Long enough for any genre name, short enough that the whole name with its suffix stays
// well below the 255 bytes a file name may take even in four-byte characters.
constexpr int kLongestFamily = 40;
constexpr juce::juce_wchar kReplacement = '_';

bool isSafeNameCharacter(juce::juce_wchar character)
{
    return juce::CharacterFunctions::isLetterOrDigit(character) || character == ' ' || character == '#'
           || character == '-' || character == '_';
}

juce::String safeNamePart(const juce::String& text)
{
    juce::String safe;
    for (auto pointer = text.getCharPointer(); !pointer.isEmpty(); ++pointer)
        safe << juce::String::charToString(isSafeNameCharacter(*pointer) ? *pointer : kReplacement);
    return safe;
}

// A part index outside the lane's list is no error: the lane's own name is used instead.
juce::String laneTag(const Arrangement& song, int lane, int part)
{
    if (lane >= 0 && lane < kTrackCount)
    {
        const auto& parts = song.trackParts[(size_t) lane];
        if (part >= 0 && part < (int) parts.size())
            return partTag(static_cast<TrackId>(lane), parts[(size_t) part]);
    }
    return stemName(lane);
}
} // namespace

juce::String exportBaseName(const Arrangement& song, int lane, int part)
{
    const juce::String key = juce::String(pitchClassName(song.rootNote)) + (song.isMinor ? kMinorSuffix : kMajorSuffix);
    // The family "Trap/Soul" in C minor at 140 with the lane tag "kick" gives
    // "VELTOR_Trap_Soul_Cmin_140_kick".
    return kNamePrefix + safeNamePart(song.family.substring(0, kLongestFamily)) + "_" + safeNamePart(key) + "_"
           + juce::String(song.bpm) + "_" + safeNamePart(laneTag(song, lane, part).toLowerCase());
}

std::optional<juce::File> exportFileInside(const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar('/'))
        return std::nullopt;
    const auto file = folder.getChildFile(name);
    // Without this check a name beginning with '~' could leave the folder, as JUCE takes it for an
    // absolute path on POSIX systems.
    if (file.getParentDirectory() != folder)
        return std::nullopt;
    return file;
}
