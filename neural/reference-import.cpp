#include "neural/reference-import.h"

#include "common/atomic-file.h"
#include "common/file-times.h"
#include "common/folder-listing.h"
#include "common/guarded-json.h"
#include "common/regular-file.h"
#include "neural/learned-files.h"

#include <algorithm>
#include <set>
#include <vector>

namespace referenceimport
{
namespace
{
struct Original
{
    juce::File file;
    juce::int64 modifiedMs = 0;
};

std::vector<Original> wavFilesNewestFirst(const juce::File& folder)
{
    std::vector<Original> originals;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        if (file.hasFileExtension("wav"))
            originals.push_back({ file, folderlisting::modificationTimeMilliseconds(file) });
    std::stable_sort(originals.begin(), originals.end(), [](const Original& a, const Original& b) {
        if (a.modifiedMs != b.modifiedMs)
            return a.modifiedMs > b.modifiedMs;
        return a.file.getFileName().compare(b.file.getFileName()) < 0;
    });
    return originals;
}

// The files the archive already learned, whatever the analyser: their copies were cleaned
// up on purpose and are not brought back.
std::set<juce::String> learnedFiles(const juce::File& familyFolder)
{
    std::set<juce::String> learned;
    const auto archive = guardedjson::readFile(familyFolder.getChildFile(learnedfiles::kArchiveFileName));
    if (const auto* records = archive["records"].getArray())
        for (const auto& record : *records)
            if (record["signature"].isString())
                learned.insert(learnedfiles::signatureWithoutVersion(record["signature"].toString()));
    return learned;
}

bool copyKeepingTime(const Original& original, const juce::File& copy)
{
    const auto expectedBytes = original.file.getSize();
    const bool copied = atomicfile::replaceWith(copy, [&](juce::OutputStream& stream) {
        juce::FileInputStream input(original.file);
        return input.openedOk() && stream.writeFromInputStream(input, -1) == expectedBytes;
    });
    if (!copied)
        return false;
    if (filetimes::setModificationTimeMilliseconds(copy, original.modifiedMs))
        return true;
    // A copy with another time would never match its original again.
    copy.deleteFile();
    return false;
}
} // namespace

int copyNewReferences(const juce::File& originalsFolder, const juce::File& familyFolder, const ShouldStop& shouldStop)
{
    if (!originalsFolder.isDirectory())
        return 0;
    auto originals = wavFilesNewestFirst(originalsFolder);
    if (originals.size() > static_cast<size_t>(kMostFilesLookedAtPerFolder))
        originals.resize(static_cast<size_t>(kMostFilesLookedAtPerFolder));
    const auto learned = learnedFiles(familyFolder);

    int copied = 0;
    for (const auto& original : originals)
    {
        if (shouldStop && shouldStop())
            break;
        const auto size = original.file.getSize();
        if (size < kSmallestReferenceBytes || !regularfile::isRegularFileWithin(original.file, kLargestReferenceBytes))
            continue;
        const auto copy = familyFolder.getChildFile(original.file.getFileName());
        if (copy.existsAsFile()
            || learned.count(learnedfiles::signatureWithoutVersion(learnedfiles::referenceSignature(original.file))) > 0)
            continue;
        if (!familyFolder.createDirectory())
            break;
        if (copyKeepingTime(original, copy))
            ++copied;
    }
    return copied;
}
} // namespace referenceimport
