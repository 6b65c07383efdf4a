/*
 * Mounts a tmpfs of a fixed size on a fresh sandbox folder and uses up its space with one filling
 * file, so that a test's next write meets a full disk. leaveFree() writes that file until the disk
 * refuses more and then cuts it back; makeRoom() deletes it.
 */
#include "support/small-disk.h"

#include "support/sandbox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* kFillingName = "filling";
constexpr juce::int64 kPageBytes = 4096;
} // namespace

SmallDisk::SmallDisk(juce::int64 sizeBytes)
{
    mountPoint = sandbox::freshFolder("small-disk");
    const auto options = "size=" + juce::String(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.toRawUTF8())
        == 0)
        mounted = true;
    else
        reason = "a full disk is tested on a small tmpfs, which this user cannot mount ("
                 + juce::String(std::strerror(errno)) + "); CI runs these tests as root";
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount away even while a file on it is still open.
    if (mounted)
        ::umount2(mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
}

bool SmallDisk::leaveFree(juce::int64 freeBytes)
{
    const auto path = folder().getChildFile(kFillingName).getFullPathName();
    const int descriptor = ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;

    const std::vector<char> page(static_cast<size_t>(kPageBytes), 'f');
    juce::int64 size = 0;
    for (;;)
    {
        const auto written = ::write(descriptor, page.data(), page.size());
        if (written <= 0)
            break;
        size += written;
    }
    // errno is read before ftruncate and close, which could change it; an end for another reason
    // than a full disk makes the result false.
    const bool full = errno == ENOSPC;
    // Rounded up to whole pages: 5000 bytes free two pages, so a filling of 524288 bytes is cut to
    // 516096. Asking for more than was written leaves an empty file.
    const auto pagesToFree = (freeBytes + kPageBytes - 1) / kPageBytes;
    const auto keptSize = juce::jmax<juce::int64>(0, size - size % kPageBytes - pagesToFree * kPageBytes);
    const bool truncated = ::ftruncate(descriptor, static_cast<off_t>(keptSize)) == 0;
    ::close(descriptor);
    return full && truncated;
}

void SmallDisk::makeRoom()
{
    folder().getChildFile(kFillingName).deleteFile();
}

juce::StringArray SmallDisk::namesBesideFilling() const
{
    juce::StringArray names;
    for (const auto& file : folder().findChildFiles(juce::File::findFilesAndDirectories, false))
        if (file.getFileName() != kFillingName)
            names.add(file.getFileName());
    names.sort(false);
    return names;
}
