#include "processor/reference-import.h"

#include <algorithm>

bool isPlainGenreFolderName(const juce::String& genreId)
{
    return genreId.isNotEmpty() && !genreId.containsAnyOf("/\\.");
}

juce::Array<juce::File> referenceWavsNewestFirst(const juce::File& sourceFolder)
{
    struct Candidate
    {
        juce::File file;
        juce::int64 modifiedMs;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : juce::RangedDirectoryIterator(sourceFolder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.getFileExtension().equalsIgnoreCase(".wav"))
            candidates.push_back({ file, std::max<juce::int64>(0, entry.getModificationTime().toMilliseconds()) });
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.modifiedMs != b.modifiedMs)
            return a.modifiedMs > b.modifiedMs;
        return a.file.getFileName().compare(b.file.getFileName()) < 0;
    });
    juce::Array<juce::File> files;
    for (const auto& candidate : candidates)
        files.add(candidate.file);
    return files;
}

int importReferenceWavs(const juce::File& sourceFolder, const juce::File& destinationFolder)
{
    if (!sourceFolder.isDirectory())
        return 0;
    const auto files = referenceWavsNewestFirst(sourceFolder);
    int copied = 0;
    for (int index = 0; index < std::min(files.size(), kReferenceImportBudget); ++index)
    {
        const auto& source = files.getReference(index);
        const auto bytes = source.getSize();
        if (bytes < kSmallestReferenceBytes || bytes > kLargestReferenceBytes)
            continue;
        const auto target = destinationFolder.getChildFile(source.getFileName());
        if (target.exists())
            continue;
        if (!destinationFolder.createDirectory().wasOk())
            break;
        // A copy never takes the user's file away; a failed one is tried again next run.
        if (source.copyFileTo(target))
            ++copied;
        else
            target.deleteFile();
    }
    return copied;
}
