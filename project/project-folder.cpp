#include "project/project-folder.h"

#include "common/atomic-file.h"
#include "common/guarded-xml.h"
#include "common/paths.h"
#include "project/project-folder-lock.h"

#include <algorithm>

namespace projectfolder
{
namespace
{
constexpr const char* kChecksumMarker = "vocalChecks";
constexpr const char* kVocalCount = "numVocals";
constexpr juce::int64 kLargestTakeBytes = 2LL * 1024 * 1024 * 1024;

juce::File pendingTakeFile(const juce::File& folder, int slot)
{
    return folder.getChildFile("." + vocalFileName(slot) + ".pending");
}

/** Size and a 64-bit FNV-1a hash of the bytes, as text; empty when the file cannot be read. */
juce::String checksumOf(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > kLargestTakeBytes)
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    juce::uint64 hash = 14695981039346656037ULL;
    char block[65536];
    juce::int64 total = 0;
    for (;;)
    {
        const int got = in.read(block, sizeof(block));
        if (got <= 0)
            break;
        for (int index = 0; index < got; ++index)
        {
            hash ^= static_cast<unsigned char>(block[index]);
            hash *= 1099511628211ULL;
        }
        total += got;
    }
    return juce::String(total) + ":" + juce::String::toHexString(static_cast<juce::int64>(hash));
}

bool writeDocument(const juce::File& target, const juce::ValueTree& document)
{
    const auto xml = document.createXml();
    if (xml == nullptr)
        return false;
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = 60;
    return atomicfile::replaceWith(target, [&xml, &format](juce::OutputStream& out) {
        xml->writeTo(out, format);
        return true;
    });
}

void removePendingTakes(const juce::File& folder)
{
    for (int slot = 0; slot < kMostVocalSlots; ++slot)
        pendingTakeFile(folder, slot).deleteFile();
}
} // namespace

juce::File defaultProjectsFolder()
{
    auto folder = paths::projectsFolder();
    folder.createDirectory();
    return folder;
}

juce::String vocalFileName(int slot)
{
    return "vocal_" + juce::String(slot) + ".wav";
}

juce::String takeChecksumProperty(int slot)
{
    return "vocalCheck" + juce::String(slot);
}

bool save(const juce::File& folder, juce::ValueTree document, const std::vector<TakeToSave>& takes)
{
    if (!folder.createDirectory().wasOk() || !folder.isDirectory())
        return false;
    // Another studio saving or opening the folder now would take this save's pending takes.
    const ProjectFolderLock lock(folder, ProjectFolderLock::kStandardWaitMs);
    if (lock.state() == ProjectFolderLock::State::busy)
        return false;

    std::array<bool, kMostVocalSlots> hasTake {};
    for (const auto& take : takes)
    {
        if (take.slot < 0 || take.slot >= kMostVocalSlots || !take.write)
            continue;
        const auto pending = pendingTakeFile(folder, take.slot);
        pending.deleteFile();
        const auto checksum = take.write(pending) ? checksumOf(pending) : juce::String();
        if (checksum.isEmpty())
        {
            removePendingTakes(folder);
            return false;
        }
        hasTake[static_cast<size_t>(take.slot)] = true;
        document.setProperty(takeChecksumProperty(take.slot), checksum, nullptr);
    }
    document.setProperty(kChecksumMarker, 1, nullptr);

    const auto documentFile = folder.getChildFile(kDocumentFileName);
    if (!writeDocument(documentFile, document))
    {
        removePendingTakes(folder);
        return false;
    }

    // Committed: the document names exactly the takes that now move into place. The file of a
    // slot without a take stays: a later open gives it back to that slot.
    bool allInPlace = true;
    for (int slot = 0; slot < kMostVocalSlots; ++slot)
        if (hasTake[static_cast<size_t>(slot)])
            allInPlace = pendingTakeFile(folder, slot).moveFileTo(folder.getChildFile(vocalFileName(slot)))
                         && allInPlace;
    return allInPlace && documentFile.existsAsFile();
}

OpenedProject open(const juce::File& folder)
{
    OpenedProject opened;
    // Finishing or clearing pending takes is safe only while no other studio saves here.
    const ProjectFolderLock lock(folder, ProjectFolderLock::kStandardWaitMs);
    if (lock.state() == ProjectFolderLock::State::busy)
        return opened;
    const auto documentFile = folder.getChildFile(kDocumentFileName);
    if (!documentFile.existsAsFile())
        return opened;
    const auto xml = guardedxml::readFile(documentFile);
    if (xml == nullptr)
        return opened;
    auto document = juce::ValueTree::fromXml(*xml);
    if (!document.isValid() || !document.hasType(kRootType))
        return opened;
    opened.document = document;

    // A count of 0 or less, or none, leaves it to the take files found in the folder.
    const int savedCount = static_cast<int>(document.getProperty(kVocalCount, 0));
    if (savedCount > 0)
        opened.vocalSlots = std::min(savedCount, kMostVocalSlots);
    else
        for (int slot = 0; slot < kMostVocalSlots; ++slot)
            if (folder.getChildFile(vocalFileName(slot)).existsAsFile())
                opened.vocalSlots = slot + 1;

    const bool checked = document.hasProperty(kChecksumMarker);
    for (int slot = 0; slot < opened.vocalSlots; ++slot)
    {
        const auto file = folder.getChildFile(vocalFileName(slot));
        const auto expected = checked ? document.getProperty(takeChecksumProperty(slot)).toString() : juce::String();
        if (expected.isNotEmpty() && checksumOf(file) != expected)
        {
            // A save that died after its commit left this take under its pending name. Without
            // such a file the take was changed since the save, and the changed take is loaded.
            const auto pending = pendingTakeFile(folder, slot);
            if (checksumOf(pending) == expected)
                pending.moveFileTo(file);
        }
        if (file.existsAsFile())
            opened.takeFiles[static_cast<size_t>(slot)] = file;
    }
    if (checked)
        removePendingTakes(folder);
    return opened;
}
} // namespace projectfolder
