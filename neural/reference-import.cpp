/*
 * Brings new WAV files from one folder into a learning folder as byte-for-byte copies. The newest
 * candidates are listed first, and each is then checked by size, by name and against the
 * signatures in the learning archive before it is copied. A copy counts only when both its bytes
 * and its modification time match the original; otherwise it does not stay.
 */
#include "neural/reference-import.h"

#include "common/atomic-file.h"
#include "common/file-times.h"
#include "common/folder-listing.h"
#include "common/guarded-json.h"
#include "common/regular-file.h"
#include "neural/learned-files.h"

#include <set>

namespace referenceimport
{
namespace
{
juce::Array<juce::File> wavFilesNewestFirst(const juce::File& folder)
{
    juce::Array<juce::File> originals;
    for (const auto& file : folderlisting::filesNewestFirst(folder))
        if (file.hasFileExtension("wav"))
            originals.add(file);
    return originals;
}

// The files the archive already learned, whatever the analyser: their copies were cleaned
// up on purpose and are not brought back.
std::set<juce::String> learnedFiles(const juce::File& familyFolder)
{
    std::set<juce::String> learned;
    // An archive without a records array leaves the set empty, so it holds nothing back.
    const auto archive = guardedjson::readFile(familyFolder.getChildFile(learnedfiles::kArchiveFileName));
    if (const auto* records = archive["records"].getArray())
        for (const auto& record : *records)
            if (record["signature"].isString())
                learned.insert(learnedfiles::signatureWithoutVersion(record["signature"].toString()));
    return learned;
}

bool copyKeepingTime(const juce::File& original, const juce::File& copy)
{
    // The size is read before copying starts, so a file that grows or shrinks meanwhile fails the
    // byte comparison and the write reports failure.
    const auto expectedBytes = original.getSize();
    const bool copied = atomicfile::replaceWith(copy, [&](juce::OutputStream& stream) {
        juce::FileInputStream input(original);
        return input.openedOk() && stream.writeFromInputStream(input, -1) == expectedBytes;
    });
    if (!copied)
        return false;
    if (filetimes::setModificationTimeMilliseconds(copy, folderlisting::modificationTimeMilliseconds(original)))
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
    // removeRange clamps its end to the array, so 40 files lose indices 32 to 39 and 10 files lose
    // none. Files already copied or learned still use up places in the 32.
    originals.removeRange(kMostFilesLookedAtPerFolder, originals.size());
    const auto learned = learnedFiles(familyFolder);

    int copied = 0;
    for (const auto& original : originals)
    {
        if (shouldStop && shouldStop())
            break;
        const auto size = original.getSize();
        if (size < kSmallestReferenceBytes || !regularfile::isRegularFileWithin(original, kLargestReferenceBytes))
            continue;
        const auto copy = familyFolder.getChildFile(original.getFileName());
        if (copy.existsAsFile()
            || learned.count(learnedfiles::signatureWithoutVersion(learnedfiles::referenceSignature(original))) > 0)
            continue;
        // Reached only when a file is due to be copied, so an empty or fully learned source
        // creates no folder.
        if (!familyFolder.createDirectory())
            break;
        if (copyKeepingTime(original, copy))
            ++copied;
    }
    return copied;
}
} // namespace referenceimport
