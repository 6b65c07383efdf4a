#pragma once

#include <juce_core/juce_core.h>

// Which saved take RECOVER finishes: the engine's current request, else the latest cloud
// request, else the loaded take.
namespace generationrecovery
{
inline constexpr const char* kNothingToRecover = "Open a saved generated beat before recovery.";

/** The request.json to recover, or an invalid File when there is none.
    currentRequest: the engine's request file; usable when result.json lies beside it.
    pending-cloud-take.txt of the renderer folder is followed only to a folder that, with
    every link resolved, lies inside the renderer's Takes folder and holds result.json, so
    an edited file can never point the engine elsewhere. loadedTakeAudio (invalid when no
    take is loaded): its folder's request.json is used even when result.json is missing. */
juce::File requestToRecover(const juce::File& currentRequest, const juce::File& rendererFolder,
                            const juce::File& loadedTakeAudio);
} // namespace generationrecovery
