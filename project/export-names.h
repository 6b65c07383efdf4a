#pragma once

#include "song/arrangement.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The lane index of the whole song where an export takes a lane (0..7 are the tracks). */
inline constexpr int kWholeSongLane = kMixStemIndex;

/** The file name stem of a lane's export, no extension: "VELTOR_" + the song's family + "_" +
    key ("Cmin", "C#maj") + "_" + tempo + "_" + the lane's tag in lower case ("kick", "mix"),
    or the tag of the lane's part when part indexes one. Names come from song data that a
    project file may carry, so only letters, digits, spaces, '#', '-' and '_' survive (any
    other character, a path separator or a dot among them, becomes '_') and the family is
    shortened: the name never leaves its folder nor outgrows a file name. */
juce::String exportBaseName(const Arrangement& song, int lane, int part);

/** The file called name directly inside folder; nothing when the name is empty or would
    resolve to any other place. */
std::optional<juce::File> exportFileInside(const juce::File& folder, const juce::String& name);
