#pragma once

#include "editor/project-dialogs.h"
#include "project/export-request.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

// EXPORT's menu of export kinds and, per kind, the dialog that picks the target and the target
// handed to the processor's export. An item's id is the export type the processor receives.
namespace exportmenu
{
inline constexpr const char* kHeader = "Export";
inline constexpr const char* kInProgress = "Export in progress...";
inline constexpr const char* kExporting = "Exporting...";
inline constexpr const char* kSaved = "Export saved";
inline constexpr const char* kDownloadsFolderName = "VELTOR Beat downloads";

struct Item
{
    int id;
    const char* text;
    /** Offered only when the take came from the cloud. */
    bool cloudOnly;
};

inline constexpr std::array<Item, 3> kItems { {
    { exporttype::kEditedMix, "Edited mix WAV (includes recordings and effects)", false },
    { exporttype::kCloudOriginals, "Original WAV + MP3", true },
    { exporttype::kCloudStemsAndMidi, "Original stems + MIDI", true },
} };

/** Whether the neural engine's take information names a cloud job. */
bool hasCloudTake(const juce::var& takeInfo);

/** The header, the edited mix and, for a cloud take, a separator and the downloaded originals. */
juce::PopupMenu makeMenu(bool cloudTake);

/** The dialog that picks an item's target; nothing for an id that is not an item. */
std::optional<FileDialogRequest> targetDialog(int itemId, const juce::File& documentsFolder);

/** What the export gets for the chosen file or folder: the edited mix goes to the chosen file
    as a .wav; the originals go to a new downloads folder inside the chosen folder. */
juce::File exportTarget(int itemId, const juce::File& chosen);

/** "VELTOR Beat downloads" inside the folder, or the first of "...downloads2", "...downloads3"
    ... that nothing in the folder is named. */
juce::File downloadsFolderIn(const juce::File& folder);
} // namespace exportmenu
