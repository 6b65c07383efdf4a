#include "processor/reference-import.h"

#include "common/atomic-file.h"
#include "common/file-times.h"
#include "common/folder-listing.h"
#include "neural/learned-files.h"

#include <algorithm>

namespace
{
// The copy keeps its original's modification time to the millisecond, so that it carries the
// original's signature: the learning clean-up recognises it as the studio's copy of a file the
// user still has, and a copy the clean-up removed is known as learned and not brought back.
bool copyKeepingTime(const juce::File& source, const juce::File& target)
{
    const auto modifiedMs = folderlisting::modificationTimeMilliseconds(source);
    const auto expectedBytes = source.getSize();
    const bool copied = atomicfile::replaceWith(target, [&](juce::OutputStream& stream) {
        juce::FileInputStream input(source);
        return input.openedOk() && stream.writeFromInputStream(input, -1) == expectedBytes;
    });
    if (copied && filetimes::setModificationTimeMilliseconds(target, modifiedMs))
        return true;
    target.deleteFile();
    return false;
}
} // namespace

bool isPlainGenreFolderName(const juce::String& genreId)
{
    return genreId.isNotEmpty() && !genreId.containsAnyOf("/\\.");
}

juce::Array<juce::File> referenceWavsNewestFirst(const juce::File& sourceFolder)
{
    juce::Array<juce::File> files;
    for (const auto& file : folderlisting::filesNewestFirst(sourceFolder))
        if (file.getFileExtension().equalsIgnoreCase(".wav"))
            files.add(file);
    return files;
}

int importReferenceWavs(const juce::File& sourceFolder, const juce::File& destinationFolder)
{
    if (!sourceFolder.isDirectory())
        return 0;
    const auto files = referenceWavsNewestFirst(sourceFolder);
    const auto learned = learnedfiles::learnedFiles(destinationFolder);
    int copied = 0;
    for (int index = 0; index < std::min(files.size(), kReferenceImportBudget); ++index)
    {
        const auto& source = files.getReference(index);
        const auto bytes = source.getSize();
        if (bytes < kSmallestReferenceBytes || bytes > kLargestReferenceBytes)
            continue;
        const auto target = destinationFolder.getChildFile(source.getFileName());
        if (target.exists()
            || learned.count(learnedfiles::signatureWithoutVersion(learnedfiles::referenceSignature(source))) > 0)
            continue;
        if (!destinationFolder.createDirectory().wasOk())
            break;
        // A copy never takes the user's file away; a failed one is tried again next run.
        if (copyKeepingTime(source, target))
            ++copied;
    }
    return copied;
}
