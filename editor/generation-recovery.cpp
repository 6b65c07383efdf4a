/*
 * Tries three sources in a fixed order and returns at the first that fits. The current and the
 * pending request both need a result file beside them, while the loaded take's request is returned
 * without looking at the disk.
 */
#include "editor/generation-recovery.h"

#include "neural/take-files.h"

namespace generationrecovery
{
namespace
{
bool isRecoverable(const juce::File& request)
{
    return request != juce::File() && request.getSiblingFile(takefiles::kResultFile).existsAsFile();
}
} // namespace

juce::File requestToRecover(const juce::File& currentRequest, const juce::File& rendererFolder,
                            const juce::File& loadedTakeAudio)
{
    if (isRecoverable(currentRequest))
        return currentRequest;

    const auto pending = takefiles::readPendingCloudTake(rendererFolder);
    if (pending != juce::File())
    {
        const auto takes = rendererFolder.getChildFile(takefiles::kTakesFolderName);
        // An empty folder here means the pending path was not accepted; the test below then fails
        // and the search goes on to the loaded take.
        const auto folder = takefiles::fileInsideTakeFolder(takes, pending.getFullPathName());
        const auto request = folder.getChildFile(takefiles::kRequestFile);
        if (folder != juce::File() && folder.isDirectory() && isRecoverable(request))
            return request;
    }

    if (loadedTakeAudio != juce::File())
        return loadedTakeAudio.getSiblingFile(takefiles::kRequestFile);
    return {};
}
} // namespace generationrecovery
