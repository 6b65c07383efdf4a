#include "common/paths.h"

#include "common/regular-file.h"
#include "common/text-decoding.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <time.h>

namespace paths
{
namespace
{
juce::File homeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// What identifies one version of ~/.config/user-dirs.dirs: the file itself with its size and
// times. Any write or replacement changes the ctime, the inode or the size.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileIdentity& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && mode == other.mode && modified.tv_sec == other.modified.tv_sec
               && modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec
               && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileIdentity identityOf(const char* path)
{
    FileIdentity identity;
    struct stat status {};
    if (::stat(path, &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.mode = status.st_mode;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

// One folder the framework finds through user-dirs.dirs: the first "<type>..." line naming an
// existing folder, else the fallback under the home folder.
struct XdgFolderRule
{
    const char* type;
    const char* fallback;
};

enum class XdgFolder
{
    documents,
    configuration
};

constexpr std::array<XdgFolderRule, 2> kXdgFolderRules { {
    { "XDG_DOCUMENTS_DIR", "~/Documents" },
    { "XDG_CONFIG_HOME", "~/.config" },
} };

static_assert(std::tuple_size_v<decltype(FolderSnapshot::Kept::folders)> == kXdgFolderRules.size());

thread_local FolderSnapshot* currentSnapshot = nullptr;

// The framework reads the whole of user-dirs.dirs on every documents folder lookup, and the
// studio looks that folder up many times per song. Here the file is read once per HOME and
// version of the file: each lookup costs one stat of the file, plus one per folder it names
// for the type (a named folder counts only while it exists, as in the framework), and
// nothing at all inside a FolderSnapshot that already holds the answer.
class UserDirs
{
public:
    juce::File resolve(XdgFolder which)
    {
        auto* snapshot = FolderSnapshot::keptOnThisThread();
        const auto index = static_cast<size_t>(which);
        if (snapshot != nullptr && snapshot->folders[index])
            return *snapshot->folders[index];
        auto folder = resolveNow(kXdgFolderRules[index]);
        if (snapshot != nullptr)
            snapshot->folders[index] = folder;
        return folder;
    }

    /** The file's text as regularfile::readText gives it (nothing for a missing, oversized
        or irregular file). */
    std::optional<juce::String> text()
    {
        auto* snapshot = FolderSnapshot::keptOnThisThread();
        if (snapshot != nullptr && snapshot->userDirsText)
            return *snapshot->userDirsText;
        std::optional<juce::String> text;
        {
            const std::lock_guard<std::mutex> hold(guard);
            refresh();
            text = keptText;
        }
        if (snapshot != nullptr)
            snapshot->userDirsText = text;
        return text;
    }

private:
    static constexpr time_t kSettleSeconds = 1;
    static constexpr juce::int64 kLargestUserDirsBytes = 65536;

    juce::File resolveNow(const XdgFolderRule& rule)
    {
        const std::lock_guard<std::mutex> hold(guard);
        refresh();
        for (const auto& entry : keptLines)
        {
            const auto line = entry.trimStart();
            if (!line.startsWith(rule.type))
                continue;
            const juce::File folder(line.replace("$HOME", homePath).fromFirstOccurrenceOf("=", false, false).trim().unquoted());
            if (folder.isDirectory())
                return folder;
        }
        return fallbacks[static_cast<size_t>(&rule - kXdgFolderRules.data())];
    }

    void refresh()
    {
        const char* home = std::getenv("HOME");
        if (!kept || keptHomeSet != (home != nullptr) || (home != nullptr && keptHome != home))
            rememberHome(home);
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const auto identity = identityOf(userDirsPath.c_str());
        if (kept && settled && identity == keptIdentity)
            return;
        keptLines.clear();
        keptText.reset();
        // Only a regular file is read: a FIFO put there would block every lookup.
        if (identity.exists && S_ISREG(identity.mode))
        {
            const juce::File file(juce::String(juce::CharPointer_UTF8(userDirsPath.c_str())));
            file.readLines(keptLines);
            keptText = regularfile::readText(file, kLargestUserDirsBytes);
        }
        // File times tick coarsely: a file changed within the last tick could change again
        // with the same size and times, so it is read again until it has been left alone.
        settled = !identity.exists || identity.changed.tv_sec + kSettleSeconds < now.tv_sec;
        keptIdentity = identity;
        kept = true;
    }

    void rememberHome(const char* home)
    {
        keptHomeSet = home != nullptr;
        keptHome = home != nullptr ? home : "";
        homePath = juce::File("~").getFullPathName();
        userDirsPath = juce::File("~/.config/user-dirs.dirs").getFullPathName().toStdString();
        for (size_t index = 0; index < kXdgFolderRules.size(); ++index)
            fallbacks[index] = juce::File(kXdgFolderRules[index].fallback);
        kept = false;
    }

    std::mutex guard;
    bool kept = false;
    bool settled = false;
    bool keptHomeSet = false;
    std::string keptHome;
    juce::String homePath;
    std::string userDirsPath;
    std::array<juce::File, kXdgFolderRules.size()> fallbacks;
    FileIdentity keptIdentity;
    juce::StringArray keptLines;
    std::optional<juce::String> keptText;
};

UserDirs& userDirs()
{
    static UserDirs kept;
    return kept;
}

juce::File resolveXdgFolder(XdgFolder which)
{
    return userDirs().resolve(which);
}

// Reads one "XDG_NAME_DIR=..." entry of ~/.config/user-dirs.dirs (where the framework reads
// the documents folder from); empty when absent.
juce::String readUserDirsEntry(const juce::String& key)
{
    const auto text = userDirs().text();
    if (!text)
        return {};

    juce::StringArray lines;
    lines.addLines(*text);
    for (auto line : lines)
    {
        line = line.trim();
        if (!line.startsWith(key + "="))
            continue;
        auto value = line.fromFirstOccurrenceOf("=", false, false).trim().unquoted();
        if (value.startsWith("$HOME"))
            value = homeFolder().getFullPathName() + value.substring(5);
        return value;
    }
    return {};
}
} // namespace

FolderSnapshot::FolderSnapshot()
    : outer(currentSnapshot)
{
    if (outer == nullptr)
        currentSnapshot = this;
}

FolderSnapshot::~FolderSnapshot()
{
    if (outer == nullptr)
        currentSnapshot = nullptr;
}

FolderSnapshot::Kept* FolderSnapshot::keptOnThisThread()
{
    return currentSnapshot != nullptr ? &currentSnapshot->kept : nullptr;
}

juce::File documentsFolder()
{
    return resolveXdgFolder(XdgFolder::documents);
}

juce::File studioDocumentsFolder()
{
    return documentsFolder().getChildFile(kProductName);
}

juce::File learningFolder()
{
    return studioDocumentsFolder().getChildFile(kLearningFolderName);
}

juce::File projectsFolder()
{
    return documentsFolder().getChildFile(kProjectsFolderName);
}

juce::File downloadsFolder()
{
    // Like the documents folder, a configured folder counts only once it exists.
    auto configured = readUserDirsEntry("XDG_DOWNLOAD_DIR");
    if (juce::File::isAbsolutePath(configured) && juce::File(configured).isDirectory())
        return juce::File(configured);
    return homeFolder().getChildFile("Downloads");
}

juce::File referencesFolder()
{
    return downloadsFolder().getChildFile(kReferencesFolderName);
}

juce::File applicationSupportFolder()
{
    const auto dataHome = textdecoding::environmentVariable("XDG_DATA_HOME").value_or(juce::String());
    // The XDG rules ignore a relative XDG_DATA_HOME.
    auto base = juce::File::isAbsolutePath(dataHome) ? juce::File(dataHome)
                                                     : homeFolder().getChildFile(".local/share");
    return base.getChildFile(kProductName);
}

juce::File userApplicationDataFolder()
{
    return resolveXdgFolder(XdgFolder::configuration).getChildFile(kProductName);
}

juce::File temporaryFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
}

juce::File resourcesFolderFor(const juce::File& executableFolder)
{
    auto child = executableFolder.getChildFile(kResourcesFolderName);
    if (!child.isDirectory() && executableFolder.getFileName() == kResourcesFolderName)
        return executableFolder;
    return child;
}

juce::File resourcesFolder()
{
    return resourcesFolderFor(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
}

juce::File instrumentLibraryFolder()
{
    return applicationSupportFolder().getChildFile(kInstrumentLibraryFolderName);
}

juce::File instrumentRendersFolder()
{
    return instrumentLibraryFolder().getChildFile(kRendersFolderName);
}

juce::File neuralRendererFolder()
{
    return applicationSupportFolder().getChildFile(kNeuralRendererFolderName);
}

juce::File neuralTakesFolder()
{
    return neuralRendererFolder().getChildFile(kTakesFolderName);
}

juce::File instrumentServiceExecutable()
{
    return resourcesFolder().getChildFile(kInstrumentServiceName);
}
} // namespace paths
