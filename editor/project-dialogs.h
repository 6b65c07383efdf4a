#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The file dialogs of SAVE and OPEN: what each asks for, the name a SAVE proposes, and the
// folder a chosen item stands for.

/** One file dialog: what it shows and how it may be answered (juce::FileBrowserComponent flags). */
struct FileDialogRequest
{
    juce::String title;
    juce::File initial;
    juce::String pattern;
    int flags = 0;
};

namespace projectdialogs
{
inline constexpr const char* kSaveTitle = "Save project folder";
inline constexpr const char* kOpenTitle = "Open project folder";
inline constexpr const char* kSaveCancelled = "Save cancelled.";
inline constexpr const char* kOpenCancelled = "Open cancelled.";
inline constexpr const char* kNoProjectDocument = "No project.xml in that folder.";
inline constexpr const char* kSaveFailed = "Could not save project.";
inline constexpr const char* kOpenFailed = "Could not open project.";

/** "Project_" and the local date and time, e.g. "Project_2026-03-03_140509". */
juce::String defaultProjectName(juce::Time now);

/** The dialog for a project folder: the title, the starting file or folder, any file name. */
FileDialogRequest chooseProjectFolder(const juce::String& title, const juce::File& initial, int flags);

/** SAVE's dialog, proposing a new folder named after the time inside the projects folder. */
FileDialogRequest saveRequest(const juce::File& projectsFolder, juce::Time now);

/** OPEN's dialog, starting in the projects folder. */
FileDialogRequest openRequest(const juce::File& projectsFolder);

/** The folder a save writes: the chosen one, or the folder of a chosen .xml file (any case). */
juce::File folderToSave(const juce::File& chosen);

/** The folder an open reads: the chosen one, or the folder of a chosen project.xml. */
juce::File folderToOpen(const juce::File& chosen);

/** Whether the folder holds a project document file (a folder of that name does not count). */
bool holdsProjectDocument(const juce::File& folder);
} // namespace projectdialogs
