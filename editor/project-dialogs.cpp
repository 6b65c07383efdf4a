/*
 * Describes the SAVE and OPEN file dialogs as plain data and turns the chosen item back into a
 * project folder. saveRequest and openRequest both go through chooseProjectFolder, which accepts
 * any file name. The answer then goes to folderToSave or folderToOpen, which look only at the name
 * and do not touch the disk; holdsProjectDocument does check the disk.
 */
#include "editor/project-dialogs.h"

#include "project/project-folder.h"

namespace projectdialogs
{
namespace
{
constexpr const char* kProjectNamePrefix = "Project_";
constexpr const char* kProjectNameTimeFormat = "%Y-%m-%d_%H%M%S";
constexpr const char* kAnyFile = "*";
} // namespace

juce::String defaultProjectName(juce::Time now)
{
    // The name resolves to one second, so two calls within the same second give the same name.
    return kProjectNamePrefix + now.formatted(kProjectNameTimeFormat);
}

FileDialogRequest chooseProjectFolder(const juce::String& title, const juce::File& initial, int flags)
{
    return { title, initial, kAnyFile, flags };
}

FileDialogRequest saveRequest(const juce::File& projectsFolder, juce::Time now)
{
    return chooseProjectFolder(kSaveTitle, projectsFolder.getChildFile(defaultProjectName(now)),
                               juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories
                                   | juce::FileBrowserComponent::warnAboutOverwriting);
}

FileDialogRequest openRequest(const juce::File& projectsFolder)
{
    return chooseProjectFolder(kOpenTitle, projectsFolder,
                               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
}

juce::File folderToSave(const juce::File& chosen)
{
    return chosen.hasFileExtension("xml") ? chosen.getParentDirectory() : chosen;
}

juce::File folderToOpen(const juce::File& chosen)
{
    // Unlike folderToSave, this compares the whole file name with matching case, so another .xml
    // file is returned unchanged.
    return chosen.getFileName() == projectfolder::kDocumentFileName ? chosen.getParentDirectory() : chosen;
}

bool holdsProjectDocument(const juce::File& folder)
{
    return folder.getChildFile(projectfolder::kDocumentFileName).existsAsFile();
}
} // namespace projectdialogs
