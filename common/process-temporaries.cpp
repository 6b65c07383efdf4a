/*
 * Marks temporary files with the id of the process that writes them and clears away those whose
 * process has gone. nameFor puts the id after the last dot, ownerOf takes it back out, and
 * removeLeftoversIn deletes an entry only when that id is valid and no longer runs. A failure to
 * open, examine or delete is passed over without a report.
 */
#include "common/process-temporaries.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace processtemporaries
{
namespace
{
constexpr const char* kExtension = ".tmp";
// Process ids on Linux stay far below this.
constexpr int kLongestProcessId = 9;

// Signal 0 delivers nothing and only tests whether the process exists. An id since reused by
// another process counts as running, so that leftover stays.
bool processRuns(int processId)
{
    if (processId == static_cast<int>(::getpid()))
        return true;
    // A process of another user still counts as running.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
} // namespace

juce::String nameFor(const juce::String& targetName, const juce::String& uniquePart)
{
    return "." + targetName + "." + juce::String(static_cast<int>(::getpid())) + "-" + uniquePart + kExtension;
}

int ownerOf(const juce::String& fileName)
{
    if (!fileName.startsWithChar('.') || !fileName.endsWith(kExtension))
        return 0;
    // ".song.xml.42-a7.tmp" leaves "song.xml.42-a7" here; splitting at the last dot gives "42-a7"
    // and so 42, whatever dots the target name holds.
    const auto body = fileName.substring(1, fileName.length() - juce::String(kExtension).length());
    const auto lastDot = body.lastIndexOfChar('.');
    if (lastDot <= 0)
        return 0;
    const auto owner = body.substring(lastDot + 1);
    const auto dash = owner.indexOfChar('-');
    const auto digits = owner.substring(0, dash);
    if (dash <= 0 || dash == owner.length() - 1 || digits.length() > kLongestProcessId
        || !digits.containsOnly("0123456789"))
        return 0;
    // At most nine digits get this far, so the value fits an int.
    return digits.getIntValue();
}

void removeLeftoversIn(const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName();
    DIR* listing = ::opendir(folderPath.toRawUTF8());
    if (listing == nullptr)
        return;
    while (const auto* entry = ::readdir(listing))
    {
        const auto name = juce::String::fromUTF8(entry->d_name);
        const int owner = ownerOf(name);
        if (owner <= 0 || processRuns(owner))
            continue;
        const auto child = folder.getChildFile(name);
        const auto path = child.getFullPathName();
        struct stat status {};
        if (::lstat(path.toRawUTF8(), &status) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            ::unlink(path.toRawUTF8());
        else if (S_ISDIR(status.st_mode))
            child.deleteRecursively(false); // links inside are removed, never followed
    }
    ::closedir(listing);
}
} // namespace processtemporaries
