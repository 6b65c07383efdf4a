/*
 * Runs save, open and export as chains of steps: a button opens a dialog or menu, its answer calls
 * the next handler, and the outcome appears as a message or status text. wireProjectActions has to
 * run first, since it fills the function members, such as showFileDialog and projectClock, that
 * later steps call. An empty file stands for a cancelled dialog throughout. The processor does the
 * reading, writing and exporting, while the handlers check the choice and refresh the window.
 */
#include "editor/veltor-tromz-editor.h"

#include "common/desktop-open.h"
#include "common/paths.h"
#include "editor/export-menu.h"
#include "editor/lyrics-notepad.h"
#include "editor/selector-combos.h"
#include "project/project-folder.h"

// Take history, project save and open, the export menu and the lyrics notepad. Every dialog
// and the export answer later on the message thread, by when the window may have closed, so
// each callback holds the window weakly.

namespace
{
using SafeEditor = juce::Component::SafePointer<VeltorTromzEditor>;

/** A dialog's answer for one of the window's handlers, dropped once the window has closed. */
std::function<void(const juce::File&)> answerTo(VeltorTromzEditor& editor,
                                                void (VeltorTromzEditor::*handler)(const juce::File&))
{
    // The member pointer lets save and open share this wrapper; the export dialog must also carry
    // an item id, so it builds its own lambda.
    return [safe = SafeEditor(&editor), handler](const juce::File& result) {
        if (auto* window = safe.getComponent())
            (window->*handler)(result);
    };
}

juce::String copyStatusText(VeltorTromzProcessor& processor)
{
    // The returned string is made before the lock is released, so the text cannot change while it
    // is being copied.
    const juce::ScopedLock hold(processor.stateLock);
    return processor.statusText;
}
} // namespace

void VeltorTromzEditor::wireProjectActions()
{
    showFileDialog = [this](const FileDialogRequest& request, std::function<void(const juce::File&)> chosen) {
        // launchAsync returns at once, and destroying a FileChooser ends its dialog, so the
        // chooser is kept in a member. A new request replaces the previous one.
        fileChooser = std::make_unique<juce::FileChooser>(request.title, request.initial, request.pattern);
        fileChooser->launchAsync(request.flags, [chosen = std::move(chosen)](const juce::FileChooser& chooser) {
            chosen(chooser.getResult());
        });
    };
    showExportMenuAt = [this](juce::PopupMenu menu, std::function<void(int)> chosen) {
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&exportButton), std::move(chosen));
    };
    revealExport = [](const juce::File& target) { revealInFileManager(target); };
    projectClock = [] { return juce::Time::getCurrentTime(); };

    historyButton.onClick = [this] { onHistory(); };
    saveButton.onClick = [this] { saveProject(); };
    openButton.onClick = [this] { openProject(); };
    exportButton.onClick = [this] { showExportMenu(); };
    lyricsButton.onClick = [this] { onLyrics(); };
}

void VeltorTromzEditor::saveProject()
{
    // The clock is read when the dialog is requested, not when the folder is chosen.
    showFileDialog(projectdialogs::saveRequest(projectfolder::defaultProjectsFolder(), projectClock()),
                   answerTo(*this, &VeltorTromzEditor::onProjectSaveChosen));
}

void VeltorTromzEditor::onProjectSaveChosen(const juce::File& result)
{
    if (result == juce::File())
    {
        showActionMessage(projectdialogs::kSaveCancelled);
        return;
    }
    const auto folder = projectdialogs::folderToSave(result);
    // A folder that cannot be made shows up as a failed write.
    if (!folder.isDirectory())
        folder.createDirectory();
    if (!processor.writeProject(folder))
    {
        showActionMessage(projectdialogs::kSaveFailed);
        return;
    }
    actionMessage.clear();
    statusLabel.setText(copyStatusText(processor), juce::dontSendNotification);
}

void VeltorTromzEditor::openProject()
{
    showFileDialog(projectdialogs::openRequest(projectfolder::defaultProjectsFolder()),
                   answerTo(*this, &VeltorTromzEditor::onProjectOpenChosen));
}

void VeltorTromzEditor::onProjectOpenChosen(const juce::File& result)
{
    if (result == juce::File())
    {
        showActionMessage(projectdialogs::kOpenCancelled);
        return;
    }
    const auto folder = projectdialogs::folderToOpen(result);
    // Checked before readProject, so a folder without a project gets its own message and the
    // processor is not asked to load it.
    if (!projectdialogs::holdsProjectDocument(folder))
    {
        showActionMessage(projectdialogs::kNoProjectDocument);
        return;
    }
    // Counted before the read, because a job can start and end within it. With 4 jobs before and 5
    // after, generationRequested becomes true even though the thread is idle again.
    const int jobsBefore = processor.neuralEngine.jobsStarted.load();
    if (!processor.readProject(folder))
    {
        showActionMessage(projectdialogs::kOpenFailed);
        return;
    }

    // A project holding a neural take has the engine reload its audio; the timer then shows
    // the engine's status, also when the reload has already failed (a damaged take fails
    // at once), so the failure is not hidden behind the song's summary.
    generationRequested = processor.neuralEngine.isThreadRunning()
                          || processor.neuralEngine.jobsStarted.load() != jobsBefore;
    // These controls hold their own copies of the song's values, so they are refilled from the
    // processor after a successful read.
    fillGenreCombo(genreBox, processor.genre);
    fillMoodCombo(emotionBox, processor.emotion);
    // False keeps the text box from sending a change message, so loading does not look like
    // typing.
    referenceBox.setText(processor.reference, false);
    updateKeyButton();
    updateHistoryButton();
    refreshLanes();
    actionMessage.clear();
    statusLabel.setText(copyStatusText(processor), juce::dontSendNotification);
}

void VeltorTromzEditor::showExportMenu()
{
    // Tested before the menu appears, so a running export is reported without asking for a target.
    if (processor.exportRunning.load())
    {
        showActionMessage(exportmenu::kInProgress);
        return;
    }
    const bool cloudTake = exportmenu::hasCloudTake(processor.neuralEngine.getTakeInfo());
    showExportMenuAt(exportmenu::makeMenu(cloudTake), [safe = SafeEditor(this)](int itemId) {
        if (safe != nullptr)
            safe->onExportChoice(itemId);
    });
}

void VeltorTromzEditor::onExportChoice(int itemId)
{
    const auto dialog = exportmenu::targetDialog(itemId, paths::documentsFolder());
    // JUCE reports a dismissed menu as item 0; an id that has no dialog ends the export here
    // without a message.
    if (!dialog)
        return;
    showFileDialog(*dialog, [safe = SafeEditor(this), itemId](const juce::File& result) {
        if (safe != nullptr)
            safe->onExportTargetChosen(itemId, result);
    });
}

void VeltorTromzEditor::onExportTargetChosen(int itemId, const juce::File& result)
{
    // Cancelling is silent here, unlike in save and open.
    if (result == juce::File())
        return;
    const auto target = exportmenu::exportTarget(itemId, result);
    showActionMessage(exportmenu::kExporting);
    // The target is captured by value, since the callback may arrive after this function has
    // returned and its local has gone.
    processor.exportSong(target, itemId, [safe = SafeEditor(this), target](juce::String message) {
        if (safe != nullptr)
            safe->onExportFinished(target, message);
    });
}

void VeltorTromzEditor::onExportFinished(const juce::File& target, const juce::String& message)
{
    // An empty message means success. Any other text is shown as it is, and the file is not
    // revealed.
    if (message.isNotEmpty())
    {
        showActionMessage(message);
        return;
    }
    showActionMessage(exportmenu::kSaved);
    revealExport(target);
}

void VeltorTromzEditor::onLyrics()
{
    auto box = lyricsnotepad::makeTextBox(lyricsnotepad::copyLyrics(processor));
    // The raw pointer is valid inside this callback because the text box owns the callback; the
    // editor may close first, so it is held weakly.
    box->onTextChange = [safe = SafeEditor(this), textBox = box.get()] {
        if (safe != nullptr)
            safe->onLyricsTextChanged(*textBox);
    };
    // Ownership moves to the notepad window, so box is null afterwards and the callback has to be
    // attached before this.
    lyricsnotepad::launchWindow(std::move(box), *this);
}

void VeltorTromzEditor::onLyricsTextChanged(const juce::TextEditor& box)
{
    // Runs at each text change, so closing the notepad needs no separate save step.
    lyricsnotepad::storeLyrics(processor, box.getText());
}
