/*
 * Lists sample folders in a repeatable order and answers small questions about single files and
 * folders. The recursive search walks folders depth first, sorts matching files into one group per
 * extension and joins the groups at the end; the flat search is the same walk with depth zero. A
 * budget of directory entries is shared by the whole walk. File system calls report through error
 * codes instead of exceptions, so a folder that cannot be read contributes nothing and the walk
 * goes on.
 */
#include "sounds/kit-folder-listing.h"

#include "common/text-decoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
juce::File toFile(const fs::path& path)
{
    // A name that is not UTF-8 gives a File the studio cannot open, which is then skipped.
    return juce::File(textdecoding::decode(path.native()));
}

fs::path toPath(const juce::File& file)
{
    return fs::path(file.getFullPathName().toStdString());
}

int extensionGroup(const fs::path& path, const juce::StringArray& extensions)
{
    // The lookup is case-sensitive, so the name is lowered here and the caller's list must already
    // be lower-case. A file named just ".wav" has no extension by the standard's rules and gives
    // -1.
    const juce::String extension = textdecoding::decode(path.extension().native()).toLowerCase();
    return extension.isEmpty() ? -1 : extensions.indexOf(extension);
}

// The entries of one folder, sorted by their path text so that every file system gives the
// same order. Unreadable folders give nothing.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder, int& entryBudget)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
    {
        // The budget belongs to the caller and keeps falling from folder to folder, so many small
        // folders use it up just as one huge folder does.
        if (--entryBudget < 0)
            break;
        entries.push_back(*iterator);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    return entries;
}

struct Walk
{
    // These are references to the caller's objects, so a Walk must not outlive the call that made
    // it.
    const juce::StringArray& extensions;
    const FolderWalkLimits& limits;
    std::vector<std::vector<fs::path>> groups;
    std::set<fs::path> visitedFolders;
    int entryBudget;
    int filesFound = 0;

    void visit(const fs::path& folder, int depth)
    {
        std::error_code error;
        // Folders are compared by their resolved path, so two links to one folder count as the
        // same place.
        const fs::path real = fs::canonical(folder, error);
        // A link back to a folder on the current road (or any folder seen before) ends here.
        if (error || !visitedFolders.insert(real).second)
            return;
        // The listing is complete before any descent, so no directory stays open while its
        // sub-folders are walked.
        for (const auto& entry : sortedEntries(folder, entryBudget))
        {
            if (filesFound >= limits.maxFiles)
                return;
            std::error_code statusError;
            // The status is that of a link's target, so linked files and folders count as real
            // ones, and a link without a target is passed over.
            const fs::file_status status = entry.status(statusError);
            if (statusError)
                continue;
            if (fs::is_directory(status))
            {
                // The root has depth 0, so a limit of 0 reads the root's own files and enters no
                // sub-folder.
                if (depth < limits.maxDepth)
                    visit(entry.path(), depth + 1);
            }
            else if (fs::is_regular_file(status))
            {
                const int group = extensionGroup(entry.path(), extensions);
                if (group >= 0)
                {
                    groups[static_cast<size_t>(group)].push_back(entry.path());
                    ++filesFound;
                }
            }
        }
    }
};
} // namespace

juce::Array<juce::File> findAudioFilesBelow(const juce::File& root, const juce::StringArray& extensions,
                                            const FolderWalkLimits& limits)
{
    juce::Array<juce::File> result;
    if (!root.isDirectory())
        return result;
    Walk walk{extensions, limits, std::vector<std::vector<fs::path>>(static_cast<size_t>(extensions.size())), {},
              limits.maxEntries};
    walk.visit(toPath(root), 0);
    for (auto& group : walk.groups)
    {
        // Walk order is not path order: folder "a" is entered before "a.wav" is reached, yet
        // "a.wav" sorts before "a/z.wav".
        std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
        for (const auto& path : group)
            result.add(toFile(path));
    }
    return result;
}

juce::Array<juce::File> findAudioFilesIn(const juce::File& folder, const juce::StringArray& extensions)
{
    FolderWalkLimits flat;
    flat.maxDepth = 0;
    juce::Array<juce::File> files;
    for (const auto& file : findAudioFilesBelow(folder, extensions, flat))
        files.add(file);
    // The search returns files grouped by extension, so b.wav could precede a.aif; this puts them
    // in one sequence by path.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFullPathName().compare(b.getFullPathName()) < 0; });
    return files;
}

juce::Array<juce::File> subFoldersOf(const juce::File& folder)
{
    juce::Array<juce::File> folders;
    int entryBudget = FolderWalkLimits{}.maxEntries;
    for (const auto& entry : sortedEntries(toPath(folder), entryBudget))
    {
        std::error_code error;
        // Links to folders are included, since the test looks at the target.
        if (entry.is_directory(error) && !error)
            folders.add(toFile(entry.path()));
    }
    return folders;
}

bool isRegularFile(const juce::File& file)
{
    std::error_code error;
    return fs::is_regular_file(toPath(file), error) && !error;
}

int64_t countFolderEntries(const juce::File& folder)
{
    int64_t count = 0;
    std::error_code error;
    fs::directory_iterator iterator(toPath(folder), fs::directory_options::skip_permission_denied, error);
    // An error partway ends the loop and leaves the count reached so far.
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
        ++count;
    return count;
}

int64_t modificationTimeMilliseconds(const juce::File& file)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // Widened before multiplying so that the product is computed in 64 bits. 12 s and 345678901 ns
    // give 12345.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + static_cast<int64_t>(info.st_mtim.tv_nsec) / 1000000;
}
