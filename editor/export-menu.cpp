/*
 * Turns the table of export kinds into a menu, and a picked id into a file dialog and then the
 * path the export receives. The same id has to go to targetDialog and exportTarget, because the
 * first decides whether a file or a folder is chosen and the second reads the choice accordingly.
 */
#include "editor/export-menu.h"

namespace exportmenu
{
namespace
{
constexpr const char* kEditedMixTitle = "Save edited mix WAV";
constexpr const char* kEditedMixFileName = "VELTOR Beat Edited.wav";
constexpr const char* kEditedMixPattern = "*.wav";
constexpr const char* kEditedMixExtension = "wav";
constexpr const char* kOriginalsTitle = "Save original generated files";
constexpr const char* kAnyFile = "*";
} // namespace

bool hasCloudTake(const juce::var& takeInfo)
{
    return cloudJobOf(takeInfo).isNotEmpty();
}

juce::PopupMenu makeMenu(bool cloudTake)
{
    juce::PopupMenu menu;
    menu.addSectionHeader(kHeader);
    bool separated = false;
    for (const auto& item : kItems)
    {
        if (item.cloudOnly && !cloudTake)
            continue;
        // Drawn once, before the first cloud item, so the cloud items have to stay together at the
        // end of kItems.
        if (item.cloudOnly && !separated)
        {
            menu.addSeparator();
            separated = true;
        }
        menu.addItem(item.id, item.text, true, false);
    }
    return menu;
}

std::optional<FileDialogRequest> targetDialog(int itemId, const juce::File& documentsFolder)
{
    if (itemId == exporttype::kEditedMix)
        return FileDialogRequest { kEditedMixTitle, documentsFolder.getChildFile(kEditedMixFileName), kEditedMixPattern,
                                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting };
    // Both kinds save several files, so the user picks an existing folder rather than naming a
    // file.
    if (itemId == exporttype::kCloudOriginals || itemId == exporttype::kCloudStemsAndMidi)
        return FileDialogRequest { kOriginalsTitle, documentsFolder, kAnyFile,
                                   juce::FileBrowserComponent::openMode
                                       | juce::FileBrowserComponent::canSelectDirectories };
    return std::nullopt;
}

juce::File exportTarget(int itemId, const juce::File& chosen)
{
    // The extension is replaced, not appended: "beat" and "beat.mp3" both become "beat.wav".
    return itemId == exporttype::kEditedMix ? chosen.withFileExtension(kEditedMixExtension) : downloadsFolderIn(chosen);
}

juce::File downloadsFolderIn(const juce::File& folder)
{
    // Numbers go straight after the name, with no brackets: "VELTOR Beat downloads2".
    return folder.getNonexistentChildFile(kDownloadsFolderName, {}, false);
}
} // namespace exportmenu
