#include "common/lv2-manifests.h"

#include <sys/stat.h>

namespace lv2manifests
{
namespace
{
// Only a manifest that the library would read for ever or for minutes counts: one that cannot
// be opened, or a folder, fails at once inside the library and only that bundle is skipped.
bool stallsTheLibrary(const juce::File& manifest)
{
    struct stat info {};
    if (::stat(manifest.getFullPathName().toRawUTF8(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return !S_ISREG(info.st_mode) || info.st_size > kMaximumManifestBytes;
}
} // namespace

juce::FileSearchPath frameworkFolders()
{
#if JUCE_MAC
    return juce::FileSearchPath("~/Library/Audio/Plug-Ins/LV2;~/.lv2;/usr/local/lib/lv2;/usr/lib/lv2;"
                                "/Library/Audio/Plug-Ins/LV2");
#else
   #if JUCE_64BIT
    if (juce::File("/usr/lib64/lv2").exists() || juce::File("/usr/local/lib64/lv2").exists())
        return juce::FileSearchPath("~/.lv2;/usr/lib64/lv2;/usr/local/lib64/lv2");
   #endif
    return juce::FileSearchPath("~/.lv2;/usr/lib/lv2;/usr/local/lib/lv2");
#endif
}

juce::File findUnreadableBundle(const juce::FileSearchPath& folders)
{
    for (int index = 0; index < folders.getNumPaths(); ++index)
        for (const auto& entry : juce::RangedDirectoryIterator(folders[index], false, "*",
                                                               juce::File::findDirectories))
            if (stallsTheLibrary(entry.getFile().getChildFile(kManifestFile)))
                return entry.getFile();
    return {};
}

juce::String unavailableMessage(const juce::File& bundle)
{
    return "LV2 plug-ins are unavailable: the " + juce::String(kManifestFile) + " of " + bundle.getFullPathName()
           + " is not a plain file of at most " + juce::String(kMaximumManifestBytes / (1024 * 1024))
           + " MB. Remove or repair that bundle.";
}
} // namespace lv2manifests
