#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

// Which rows of the track list are shown and how their headers read, as plain functions of the
// song, so the lane refresh and the content height agree on them.
namespace lanes
{
/** The kit id that marks a song built from a neural take. */
inline constexpr const char* kNeuralKitId = "neural-audio";

/** A song built from a neural take rather than composed. */
bool isNeuralSong(const Arrangement& song);

/** The song's track with this id (the first match); none when the song has no such track. */
const TrackPattern* findTrack(const Arrangement& song, int track);

/** A track counts as filled when its pattern holds notes or the song has parts for it. */
bool isFilled(const Arrangement& song, int track);

/** A main lane is shown when its track is filled; a composed song always shows FX SAMPLES,
    so its sample chip stays reachable on an empty beat. */
bool isMainLaneShown(const Arrangement& song, int track);

/** The parts arrow: 0 none (no parts), 1 parts hidden, 2 parts shown. */
int partsIndicator(int partCount, bool partsShown);

/** The main lane's own tip about its parts. */
juce::String partsTooltip(int partCount, bool partsShown);

/** The header above a track's open part lanes, e.g. "808s   3 PARTS". */
juce::String partHeaderText(int track, int partCount);

/** A neural take's part name as its lane shows it: "(estimated)" shortened to "(est.)". */
juce::String shortPartName(const juce::String& name);

/** The WAV chip's tip on a main lane of a neural take. */
juce::String neuralStemTooltip(int track, bool hasTakePart);

/** The REC lane's arm chip: "STOP" while it records, "ARMED" when armed, else "ARM". */
juce::String armChipText(bool recording, bool armed);
} // namespace lanes
