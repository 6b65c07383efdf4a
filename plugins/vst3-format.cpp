/*
 * Lists plug-in bundles by walking the search folders itself, one level at a time. Each folder
 * must pass enterOnce before it is read, and one set of visited folders is shared by the whole
 * search, which is what ends loops made by links.
 */
#include "plugins/vst3-format.h"

#include <sys/stat.h>

#include <set>
#include <utility>

namespace pluginlibrary
{
namespace
{
// A folder is the same folder by whatever path it was reached: through a link, or twice in
// the search path.
using FolderIdentity = std::pair<dev_t, ino_t>;

bool enterOnce(const juce::File& folder, std::set<FolderIdentity>& entered)
{
    struct stat info {};
    // stat follows links, so a link and its target give the same device and inode; the insert then
    // reports false for the second arrival.
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return entered.insert({ info.st_dev, info.st_ino }).second;
}

void collectBundles(juce::AudioPluginFormat& format, const juce::File& folder, bool recursive,
                    std::set<FolderIdentity>& entered, juce::StringArray& bundles)
{
    if (!enterOnce(folder, entered))
        return;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        // A match is listed and not entered, so nothing inside a bundle is searched.
        if (format.fileMightContainThisPluginType(file.getFullPathName()))
            bundles.add(file.getFullPathName());
        else if (recursive && file.isDirectory())
            collectBundles(format, file, true, entered, bundles);
    }
}
} // namespace

juce::StringArray Vst3Format::searchPathsForPlugins(const juce::FileSearchPath& folders, bool recursive, bool)
{
    juce::StringArray bundles;
    std::set<FolderIdentity> entered;
    for (int index = 0; index < folders.getNumPaths(); ++index)
        collectBundles(*this, folders[index], recursive, entered, bundles);
    return bundles;
}
} // namespace pluginlibrary
