#include "common/paths.h"

#include "common/regular-file.h"
#include "common/text-decoding.h"

namespace paths
{
namespace
{
juce::File homeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// Reads one "XDG_NAME_DIR=..." entry of ~/.config/user-dirs.dirs (where the framework reads
// the documents folder from); empty when absent.
juce::String readUserDirsEntry(const juce::String& key)
{
    const auto text = regularfile::readText(homeFolder().getChildFile(".config/user-dirs.dirs"), 65536);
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

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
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
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(kProductName);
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
