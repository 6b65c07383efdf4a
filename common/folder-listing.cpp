/*
 * Lists folders and finds files by extension, returning them in sorted order. filesBelow sets up a
 * Walk, whose visit calls itself for sub-folders and fills one group of paths per extension; the
 * groups are then sorted and joined. The visited folders, the entry budget and the file count are
 * shared by the whole walk, so the limits hold for the tree and not for each folder. filesIn is
 * the same walk held to depth 0. File-system failures are not reported: what cannot be read is
 * left out or counts as 0.
 */
#include "common/folder-listing.h"

#include "common/text-decoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace folderlisting
{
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

// Gives the index of the path's extension in extensions, which is also its group in Walk, or -1
// for no match. With ".mid" and ".wav" listed, "Kick.WAV" gives 1. Only the path's side is lowered
// here, so the list must already be lower-case. A file named just ".wav" has no extension for
// std::filesystem and gives -1.
int extensionGroup(const fs::path& path, const juce::StringArray& extensions)
{
    const juce::String extension = textdecoding::decode(path.extension().native()).toLowerCase();
    return extension.isEmpty() ? -1 : extensions.indexOf(extension);
}

// The entries of one folder, sorted by their path text so that every file system gives the
// same order. Unreadable folders give nothing; the budget is shared by the whole walk.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder, int& entryBudget)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator iterator(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
    {
        // The budget is a reference and stays spent: with 3 left, this folder gives at most three
        // entries, and later folders stop at their first entry with nothing added.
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
    const juce::StringArray& extensions;
    const WalkLimits& limits;
    std::vector<std::vector<fs::path>> groups;
    // A folder is known by its device and inode, however many links lead to it.
    std::set<std::pair<dev_t, ino_t>> visitedFolders;
    int entryBudget;
    int filesFound = 0;

    void visit(const fs::path& folder, int depth)
    {
        struct stat status {};
        // The folder is recorded before its entries are read, so a link back to it or to a parent
        // fails the insertion and ends the recursion.
        if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)
            || !visitedFolders.emplace(status.st_dev, status.st_ino).second)
            return;
        for (const auto& entry : sortedEntries(folder, entryBudget))
        {
            // Tested before each entry, so once the limit is reached the levels above return at
            // their next entry too.
            if (filesFound >= limits.maxFiles)
                return;
            std::error_code statusError;
            // This follows links, so a link to a regular file counts as one. Pipes and devices
            // match neither branch below and are never opened.
            const fs::file_status entryStatus = entry.status(statusError);
            if (statusError)
                continue;
            if (fs::is_directory(entryStatus))
            {
                if (depth < limits.maxDepth)
                    visit(entry.path(), depth + 1);
            }
            else if (fs::is_regular_file(entryStatus))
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

juce::Array<juce::File> filesBelow(const juce::File& root, const juce::StringArray& extensions, const WalkLimits& limits)
{
    juce::Array<juce::File> result;
    if (root == juce::File() || extensions.isEmpty())
        return result;
    // The initialisers follow the order of Walk's fields. Each extension needs its empty group
    // now, because visit indexes into groups without growing it.
    Walk walk{extensions, limits, std::vector<std::vector<fs::path>>(static_cast<size_t>(extensions.size())), {},
              limits.maxEntries};
    walk.visit(toPath(root), 0);
    for (auto& group : walk.groups)
    {
        // The walk's order is not yet that of full paths: folder "a" is visited before file
        // "a-b.wav", yet "a-b.wav" sorts before "a/x.wav" because '-' precedes '/'.
        std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
        for (const auto& path : group)
            result.add(toFile(path));
    }
    return result;
}

juce::Array<juce::File> filesIn(const juce::File& folder, const juce::StringArray& extensions)
{
    WalkLimits flat;
    flat.maxDepth = 0;
    juce::Array<juce::File> files = filesBelow(folder, extensions, flat);
    sortByFullPath(files);
    return files;
}

void sortByFullPath(juce::Array<juce::File>& files)
{
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFullPathName().compare(b.getFullPathName()) < 0; });
}

juce::Array<juce::File> filesNewestFirst(const juce::File& folder)
{
    // Times are read once, before sorting, so a file modified meanwhile cannot give std::sort a
    // contradictory order.
    std::vector<std::pair<int64_t, juce::File>> timed;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        timed.emplace_back(modificationTimeMilliseconds(file), file);
    std::sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.getFileName().compare(b.second.getFileName()) < 0;
    });
    juce::Array<juce::File> files;
    for (const auto& entry : timed)
        files.add(entry.second);
    return files;
}

juce::Array<juce::File> subFoldersOf(const juce::File& folder)
{
    juce::Array<juce::File> folders;
    if (folder == juce::File())
        return folders;
    int entryBudget = WalkLimits{}.maxEntries;
    for (const auto& entry : sortedEntries(toPath(folder), entryBudget))
    {
        std::error_code error;
        if (entry.is_directory(error) && !error)
            folders.add(toFile(entry.path()));
    }
    return folders;
}

int64_t countEntries(const juce::File& folder)
{
    int64_t count = 0;
    if (folder == juce::File())
        return count;
    std::error_code error;
    fs::directory_iterator iterator(toPath(folder), fs::directory_options::skip_permission_denied, error);
    // A failure part-way ends the loop, and the entries counted so far are returned.
    for (; !error && iterator != fs::directory_iterator() && count < WalkLimits{}.maxEntries; iterator.increment(error))
        ++count;
    return count;
}

int64_t modificationTimeMilliseconds(const juce::File& file)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // Widened to 64 bits before multiplying; 5 s and 250000000 ns give 5250.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + static_cast<int64_t>(info.st_mtim.tv_nsec) / 1000000;
}
} // namespace folderlisting
