/*
 * Decides from the song which rows of the track list show and what their headers, chips and
 * tooltips say. The visibility rules build on each other: a main lane shows when isFilled holds,
 * which in turn looks through findTrack, and the neural kit id removes the one exception for FX
 * samples.
 */
#include "editor/lane-visibility.h"

#include "fx/stem-fx-params.h"

namespace lanes
{
namespace
{
// The drum lanes whose separated audio is an approximate split of the drums stem.
constexpr int kApproximateDrumLanes = 3;
} // namespace

bool isNeuralSong(const Arrangement& song)
{
    return song.kitId == kNeuralKitId;
}

const TrackPattern* findTrack(const Arrangement& song, int track)
{
    for (const auto& pattern : song.tracks)
        if (trackIndex(pattern.id) == track)
            return &pattern;
    return nullptr;
}

bool isFilled(const Arrangement& song, int track)
{
    // Checked before the index is cast to size_t, where a negative track would become a huge one.
    if (track < 0 || track >= kTrackCount)
        return false;
    const auto* pattern = findTrack(song, track);
    // Either source is enough: a track whose pattern is missing or empty still counts when the
    // song has parts for it.
    return (pattern != nullptr && !pattern->notes.empty()) || !song.trackParts[static_cast<size_t>(track)].empty();
}

bool isMainLaneShown(const Arrangement& song, int track)
{
    // A neural song gets no exception, so its FX lane is hidden while empty.
    return (!isNeuralSong(song) && track == trackIndex(TrackId::FxSamples)) || isFilled(song, track);
}

int partsIndicator(int partCount, bool partsShown)
{
    if (partCount < 1)
        return 0;
    return partsShown ? 2 : 1;
}

juce::String partsTooltip(int partCount, bool partsShown)
{
    if (partsShown)
        return "Double-click to hide the individual parts.";
    if (partCount >= 1)
        return "Double-click to show the " + juce::String(partCount) + " parts.";
    return {};
}

juce::String partHeaderText(int track, int partCount)
{
    return stemName(track) + "   " + juce::String(partCount) + " PARTS";
}

juce::String shortPartName(const juce::String& name)
{
    return name.replace("(estimated)", "(est.)");
}

juce::String neuralStemTooltip(int track, bool hasTakePart)
{
    if (!hasTakePart)
        return "Separated WAV unavailable for this take.";
    // Tracks 0 to 2 get the approximate wording, so this depends on the drum lanes coming first in
    // the track order.
    if (track < kApproximateDrumLanes)
        return "Drag approximate drum-component WAV. Frequency separation may retain other drum sounds.";
    return "Drag this separated audio stem as WAV. Source separation can contain bleed.";
}

juce::String armChipText(bool recording, bool armed)
{
    if (recording)
        return "STOP";
    return armed ? "ARMED" : "ARM";
}
} // namespace lanes
