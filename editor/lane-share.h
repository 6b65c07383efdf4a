#pragma once

#include <juce_core/juce_core.h>

// The files a neural take's lane drags out of the window.
namespace lanes
{
/** The folder of the temporary folder that holds a neural take's dragged stems. */
inline constexpr const char* kStemExportsFolderName = "VELTOR Stem Exports";
/** The drag-out of the whole edited take, and the name of its file. */
inline constexpr const char* kFullBeatName = "Full beat";

/** A file in folder that does not exist yet, named after name with ".wav": the name is made a
    legal file name without leading dots, fallback stands in when nothing of it is left, and a
    taken name gets a number in brackets ("KICK (2).wav"). Never outside folder. */
juce::File freshStemFile(const juce::File& folder, const juce::String& name, const juce::String& fallback);
} // namespace lanes
