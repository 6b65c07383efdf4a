/*
 * Carries the editor's sound and key controls through to the processor and the neural engine. Most
 * actions branch on takeReady: with a neural take they edit that take, otherwise the composed song
 * or the sample bank. Menus and file choosers answer later, so their callbacks check that the
 * window still exists, and an instrument choice is also checked against the music it was made for.
 * A render begins in renderInstrumentPart and is closed by finishRenderJob; the two share
 * renderStatus and statusBeforeRender to put the status line back.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/key-edit.h"
#include "editor/reference-audio-file.h"
#include "editor/sound-menu.h"
#include "genres/genre-vocabulary.h"
#include "common/regular-file.h"
#include "neural/instrument-mix.h"
#include "neural/take-files.h"
#include "plugins/render-job-files.h"
#include "song/notes-signature.h"

// Key and tempo edits, reference audio, instrument and sample replacement and plug-in discovery.

namespace
{
constexpr double kDiscoveryPeriodMs = 30000.0;
constexpr int kMelodyTrack = trackIndex(TrackId::Melody);
/** The neural take's tracks whose parts take samples, and so can have them taken back. */
constexpr int kLastSampleTrack = trackIndex(TrackId::Hats);
constexpr juce::int64 kLargestExportNameBytes = 4096;
constexpr const char* kExportNameFile = "Export Name.txt";
constexpr const char* kSamplePatterns = "*.wav;*.aif;*.aiff;*.flac";
constexpr const char* kSampleRefused = "Could not load that sample.";
constexpr const char* kToolsMissing = "Audio adjustment tools are unavailable.";
constexpr const char* kKeyUnknown = "Key could not be detected; tempo can still be adjusted.";
constexpr const char* kReferenceTitle = "Reference audio";

void setTextIfChanged(juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}

void setTooltipIfChanged(juce::SettableTooltipClient& client, const juce::String& tip)
{
    if (client.getTooltip() != tip)
        client.setTooltip(tip);
}

void showAlert(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(icon, title, message);
}

// An absent result becomes an empty name, so a take without this file can still be edited.
juce::String exportNameOf(const juce::File& takeFolder)
{
    return regularfile::readText(takeFolder.getChildFile(kExportNameFile), kLargestExportNameBytes).value_or(juce::String());
}

/** A chooser's single answer, when it names an existing file. */
std::optional<juce::File> chosenFile(const juce::FileChooser& chooser)
{
    const auto file = chooser.getResult();
    // A cancelled chooser yields an empty File. The existence test also turns away folders and
    // typed names that match nothing.
    if (file == juce::File() || !file.existsAsFile())
        return std::nullopt;
    return file;
}
} // namespace

VeltorTromzEditor::VeltorTromzEditor(VeltorTromzProcessor& owner) : VeltorTromzEditor(owner, SoundServices {})
{
}

PartRender::Studio VeltorTromzEditor::partRenderStudio(VeltorTromzProcessor& owner)
{
    // These callbacks hold the processor by reference, so the Studio must not be used after the
    // processor is gone. copySong hands out a copy rather than the live song.
    PartRender::Studio studio;
    studio.copySong = [&owner] { return owner.copyArrangement(); };
    studio.neuralTakeActive = [&owner] { return owner.neuralEngine.takeReady.load(); };
    studio.setMelodyPartInstrument = [&owner](int part, std::shared_ptr<const RenderedInstrument> instrument,
                                              const juce::String& signature) {
        return owner.setMelodyPartInstrument(part, std::move(instrument), signature);
    };
    return studio;
}

void VeltorTromzEditor::wireSoundReplacement()
{
    keyBox.onChange = [this] { onKeyChanged(); };
    learnAudioButton.onClick = [this] { onLearnAudio(); };
    // Track lanes and part lanes share one set of handlers. The lane supplies track and part with
    // each call, so the handlers need to capture only the editor.
    auto wire = [this](TrackLane& lane) {
        lane.onChooseInstrument = [this](int track, int part) { chooseInstrument(track, part); };
        lane.onPickSample = [this](int track, int part) { pickSample(track, part); };
        lane.onRestoreSound = [this](int track, int part) { onRestoreSound(track, part); };
    };
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        wire(lanes[track]);
        for (auto& partLane : partLanes[track])
            wire(partLane);
    }
    // The instruments are wanted first (the SOUND menu lists them); effects wait for the timer.
    instrumentLibrary.startPass(false);
}

void VeltorTromzEditor::tickDiscovery()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now >= nextDiscoveryMs)
    {
        // The next due time is set before the libraries are tried, so one that is still scanning
        // is skipped until the following period instead of being queued. A tick at 100000 ms puts
        // the next attempt at 130000 ms.
        nextDiscoveryMs = now + kDiscoveryPeriodMs;
        for (auto* library : { &instrumentLibrary, &effectLibrary })
            if (!library->isThreadRunning())
                library->startPass(false);
    }
    // Comparing counts means that several passes finishing between two ticks lead to a single
    // load. Going from 3 to 5, for example, calls the processor once.
    if (const int passes = effectLibrary.getCompletedPasses(); passes != seenEffectPasses)
    {
        seenEffectPasses = passes;
        processor.loadNewlyDiscoveredEffects();
    }
    // The button follows the instrument library alone; a running effect scan does not disable it.
    const bool scanning = instrumentLibrary.isThreadRunning();
    scanPluginsButton.setEnabled(!scanning);
    setTextIfChanged(scanPluginsButton, scanning ? "SCANNING..." : "SCAN PLUGINS");
    setTooltipIfChanged(scanPluginsButton,
                        instrumentLibrary.getStatus() + ". Automatically checks every 30 seconds. Click to rescan.");
}

void VeltorTromzEditor::rescanInstruments()
{
    // A request made during a scan is dropped, not remembered. This is the one place here that
    // passes true to startPass.
    if (!instrumentLibrary.isThreadRunning())
        instrumentLibrary.startPass(true);
}

void VeltorTromzEditor::finishRenderJob()
{
    if (!partRender.isRunning())
        return;
    // The running state is tested on both sides of poll, because poll is where a render can end.
    // While it goes on, the notice is discarded and the next call tries again.
    const auto notice = partRender.poll();
    if (partRender.isRunning())
        return;
    // "Preparing ..." belongs to the render: once it has ended, the line says what it said before.
    if (renderStatus.isNotEmpty() && statusSourceText() == renderStatus)
        showSoundStatus(statusBeforeRender);
    renderStatus = {};
    // Comes after the old line is restored, so that a closing status, if there is one, replaces
    // it. An empty status leaves the restored line in view.
    showRenderNotice(notice);
}

void VeltorTromzEditor::renderInstrumentPart(int track, int part, int font,
                                             const std::optional<juce::PluginDescription>& plugin)
{
    // Read before anything new is shown, since showRenderNotice overwrites the line. The text is
    // kept only if the render is really running and has announced itself; a start that is refused
    // leaves nothing to put back later.
    const auto before = statusSourceText();
    const auto notice = partRender.start(track, part, font, plugin);
    if (partRender.isRunning() && notice.status.isNotEmpty())
    {
        statusBeforeRender = before;
        renderStatus = notice.status;
    }
    showRenderNotice(notice);
}

void VeltorTromzEditor::showRenderNotice(const RenderNotice& notice)
{
    if (notice.status.isNotEmpty())
        showSoundStatus(notice.status);
    if (notice.partsChanged)
        refreshLanes();
    if (notice.alert.isNotEmpty())
        showAlert(juce::MessageBoxIconType::WarningIcon, renderjob::kUnavailableTitle, notice.alert);
}

// statusSourceText and showSoundStatus both ask this, so that a message is written to the same
// place it is later read from. The engine owns the line while a generation is requested or
// running, or a take is ready.
bool VeltorTromzEditor::statusFromEngine() const
{
    auto& engine = processor.neuralEngine;
    if (generationRequested || engine.isThreadRunning() || engine.takeReady.load())
        return true;
    // Without a composed song (a saved take that reloads, or failed to) only the engine can
    // say why there is nothing to play.
    const juce::ScopedLock hold(processor.stateLock);
    return !processor.songReady;
}

juce::String VeltorTromzEditor::statusSourceText() const
{
    if (statusFromEngine())
        return processor.neuralEngine.getStatus();
    const juce::ScopedLock hold(processor.stateLock);
    return processor.statusText;
}

void VeltorTromzEditor::showSoundStatus(const juce::String& text)
{
    // The message goes where the timer reads the status line from, so it stays until the
    // next status replaces it rather than for one tick.
    if (statusFromEngine())
        processor.neuralEngine.setStatus(text);
    else
    {
        const juce::ScopedLock hold(processor.stateLock);
        processor.statusText = text;
    }
    // Sets the label directly as well, so the text appears at once instead of at the next timer
    // read.
    statusLabel.setText(text, juce::dontSendNotification);
}

// ---- KEY ----

void VeltorTromzEditor::onKeyChanged()
{
    // Combo ids are key indices plus one, and 0 means that nothing is selected. Id 15 stands for
    // index 14: a neural take receives 14, while the composed song uses only its root, 14 % 12 =
    // 2.
    const int id = keyBox.getSelectedId();
    if (id < 1)
        return;
    auto& engine = processor.neuralEngine;
    if (engine.takeReady.load())
    {
        // A key-only change asks for the take's own tempo, which the edit then keeps.
        const int bpm = pendingTempoBpm != 0 ? pendingTempoBpm : keyedit::takeTempo(engine.getTakeInfo());
        // Cleared before the edit is tried, so a refused edit does not leave its tempo waiting for
        // the next key change.
        pendingTempoBpm = 0;
        // A false result covers an unchanged key and tempo as well as a refusal or a failure.
        if (!runKeyTempoEdit(bpm, id - 1))
            updateKeyButton();
        return;
    }

    Arrangement song;
    bool present = false;
    {
        // The song is copied out under the lock, transposed without it and stored under it again,
        // so the transposition does not hold up other users of the lock.
        const juce::ScopedLock hold(processor.stateLock);
        present = processor.songReady;
        if (present)
            song = processor.song;
    }
    const int newRoot = (id - 1) % 12;
    // Choosing the root the song already has changes nothing and adds no history entry.
    if (present && newRoot != song.rootNote)
    {
        keyedit::transposeSong(song, newRoot);
        {
            const juce::ScopedLock hold(processor.stateLock);
            processor.setSong(std::move(song));
            processor.statusText = processor.songSummaryLine();
        }
        processor.pushTake(juce::String("Key ") + keyedit::kKeyNames[static_cast<size_t>(newRoot)]);
        // Runs after the lock's scope has closed, so the listener is not called with stateLock
        // held.
        if (processor.onSongChanged)
            processor.onSongChanged();
    }
    updateHistoryButton();
}

// Starts an edit that makes a new take from the current one at the given tempo and key. True means
// that the engine accepted the job, not that the audio is finished. Some refusals set a status
// text first, while others return false silently.
bool VeltorTromzEditor::runKeyTempoEdit(int bpm, int keyIndex)
{
    auto& engine = processor.neuralEngine;
    if (engine.isThreadRunning() || !engine.takeReady.load())
        return false;
    const auto info = engine.getTakeInfo();
    const auto takeFolder = engine.getAudioFile().getParentDirectory();
    const auto renderer = engine.getRendererFolder();
    const auto tools = takefiles::readRuntime(renderer).transcriptionPython;
    // Both the Python executable and the adjustment script are needed; if either is missing the
    // edit stops here with a status.
    if (tools == juce::File() || takefiles::resolveScript(renderer, takefiles::kAdjustScript) == juce::File())
    {
        engine.setStatus(kToolsMissing);
        return false;
    }

    const auto edit = keyedit::planKeyTempoEdit(info, bpm, keyIndex);
    if (edit.outcome == keyedit::KeyTempoEdit::Outcome::unchanged)
        return false;
    if (edit.outcome == keyedit::KeyTempoEdit::Outcome::keyUnknown)
    {
        engine.setStatus(kKeyUnknown);
        return false;
    }

    // The folder is made only after the tools and the planned edit have passed their checks, so an
    // unchanged or refused edit leaves no empty folder behind. The current take's folder is only
    // read here and named in the job.
    const auto newTake = takefiles::createTakeFolder(renderer);
    if (newTake == juce::File())
        return false;
    const auto jobFile = newTake.getChildFile(takefiles::kEditJobFile);
    const auto job = keyedit::editJobObject(edit, info, takeFolder.getFullPathName(), exportNameOf(takeFolder));
    if (!takefiles::writeObject(jobFile, job))
        return false;
    return engine.startAdjustment(jobFile, tools.getFullPathName(), engine.instrumentMixVar());
}

// ---- LEARN AUDIO ----

void VeltorTromzEditor::updateLearnAudioButton()
{
    // The setting is read from disk on each call, so the button follows both a genre change and a
    // newly written reference without a cached copy. The genre goes through the same normalising
    // as in onLearnAudio, which makes both look up the same entry.
    const auto reference = referenceaudio::readAudioReferences(processor.neuralEngine.getRendererFolder(),
                                                               normaliseGenreId(genreBox.getText()));
    setTextIfChanged(learnAudioButton, reference.isEmpty() ? "LEARN AUDIO" : "REFERENCE ON");
    setTooltipIfChanged(learnAudioButton,
                        reference.isEmpty()
                            ? juce::String("Choose local reference audio to guide the next beat's instrument tone and style.")
                            : "Reference: " + juce::File(reference).getFileName()
                                  + ". Applies to the next beat in this genre. Click to replace or clear.");
}

void VeltorTromzEditor::onLearnAudio()
{
    const auto genre = normaliseGenreId(genreBox.getText());
    if (genre.isEmpty())
    {
        showAlert(juce::MessageBoxIconType::InfoIcon, "Choose a genre", "Choose a genre before selecting reference audio.");
        return;
    }
    const auto renderer = processor.neuralEngine.getRendererFolder();
    const auto current = referenceaudio::readAudioReferences(renderer, genre);
    juce::PopupMenu menu;
    if (current.isNotEmpty())
        menu.addSectionHeader("Reference: " + juce::File(current).getFileName());
    menu.addItem(1, "Choose reference audio...");
    menu.addItem(2, "Clear reference", current.isNotEmpty());

    // The menu and the chooser both answer after this function has returned. The safe pointer
    // turns null if the editor is closed meanwhile. Genre and folder are captured as copies, so
    // the answer is stored for the genre selected at the click, even if the box has changed since.
    juce::Component::SafePointer<VeltorTromzEditor> window(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&learnAudioButton), [window, genre, renderer](int result) {
        if (window == nullptr)
            return;
        if (result == 2)
        {
            if (!referenceaudio::writeAudioReference(renderer, genre, {}))
                showAlert(juce::MessageBoxIconType::WarningIcon, kReferenceTitle, "Could not clear the reference setting.");
            return;
        }
        // A dismissed menu returns 0 and ends here.
        if (result != 1)
            return;
        // Kept in a member because an asynchronous chooser must outlive this callback; a local one
        // would be destroyed before the user could answer.
        window->fileChooser = std::make_unique<juce::FileChooser>("Choose audio to guide the next beat (up to 256 MB)",
                                                                  juce::File(), referenceaudio::kPatterns);
        window->fileChooser->launchAsync(
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            [window, genre, renderer](const juce::FileChooser& chooser) {
                const auto file = chosenFile(chooser);
                if (window == nullptr || !file)
                    return;
                if (referenceaudio::writeAudioReference(renderer, genre, file->getFullPathName()))
                    showAlert(juce::MessageBoxIconType::InfoIcon, "Reference ready",
                              file->getFileName()
                                  + " will guide the next generated beat for this genre. Audio stays on this computer. "
                                    "Use Learn Audio to replace or clear it.");
                else
                    showAlert(juce::MessageBoxIconType::WarningIcon, kReferenceTitle,
                              "Could not select reference. Choose a readable audio file up to 256 MB.");
            });
    });
}

// ---- SOUND and SAMPLE ----

void VeltorTromzEditor::chooseInstrument(int track, int part)
{
    auto& engine = processor.neuralEngine;
    if (partRender.isRunning() || track != kMelodyTrack || engine.isThreadRunning())
        return;
    const bool neural = engine.takeReady.load();
    const auto song = processor.copyArrangement();
    bool original = true;
    juce::String currentSound;
    if (neural)
    {
        const auto take = engine.copyResult();
        // In a take, a part is found by its stored track and part numbers, whereas in the composed
        // song below the part is an index into the list. Either way, a missing part or one without
        // notes opens no menu.
        const auto found = std::find_if(take.parts.begin(), take.parts.end(), [&](const InstrumentPart& candidate) {
            return candidate.track == track && candidate.part == part;
        });
        if (found == take.parts.end() || found->notes.empty())
            return;
        // A take marks the original sound by an empty replacement, the composed song by a null
        // instrument. The take's instrument name is passed on even when it is the original; the
        // menu then ignores it.
        original = found->replacement.isEmpty();
        currentSound = found->instrument;
    }
    else
    {
        const auto& parts = song.parts(TrackId::Melody);
        if (!juce::isPositiveAndBelow(part, static_cast<int>(parts.size())) || parts[static_cast<size_t>(part)].notes.empty())
            return;
        const auto& sound = parts[static_cast<size_t>(part)].instrument;
        original = sound == nullptr;
        currentSound = sound != nullptr ? sound->name : juce::String();
    }

    const auto installed = instrumentLibrary.getDescriptions();
    auto menu = soundmenu::instrumentMenu(original, installed, instrumentLibrary.isThreadRunning(), currentSound);
    // Records what the menu was opened for: the notes of the part for a composed song, the take's
    // folder for a neural take. applyInstrumentChoice compares these before it acts.
    const auto signature = neural ? juce::String() : notesSignature(song, part);
    const auto takeFolder = engine.getAudioFile().getParentDirectory().getFullPathName();

    // A part numbered beyond the last lane borrows that lane as the menu's position. Only the
    // position is limited; the choice still applies to the real part number.
    auto& lane = partLanes[static_cast<size_t>(track)][static_cast<size_t>(juce::jmin(part, kTrackCount - 1))];
    auto area = lane.getScreenBounds();
    area = area.removeFromRight(juce::jmin(area.getWidth(), soundmenu::kMenuTargetWidth));

    juce::Component::SafePointer<VeltorTromzEditor> window(this);
    // The installed list is captured by value because menu ids are row numbers in it. A scan that
    // finishes while the menu is open could otherwise shift the rows under the user's choice.
    menu.showMenuAsync(juce::PopupMenu::Options().withParentComponent(this).withTargetScreenArea(area),
                       [window, track, part, installed, neural, signature, takeFolder](int result) {
                           if (window != nullptr)
                               window->applyInstrumentChoice(track, part, result, installed, neural, signature, takeFolder);
                       });
}

void VeltorTromzEditor::applyInstrumentChoice(int track, int part, int menuId,
                                              const juce::Array<juce::PluginDescription>& installed, bool neural,
                                              const juce::String& signature, const juce::String& takeFolder)
{
    auto& engine = processor.neuralEngine;
    // A late answer, after a new beat, a new take or an edit of the part's notes, is void.
    if (engine.takeReady.load() != neural)
        return;
    if (neural ? engine.getAudioFile().getParentDirectory().getFullPathName() != takeFolder
               : notesSignature(processor.copyArrangement(), part) != signature)
        return;

    // The count comes from the captured list, which keeps the returned index valid for the lookup
    // in the installed case.
    const auto choice = soundmenu::choiceFor(menuId, installed.size());
    switch (choice.kind)
    {
    case soundmenu::Choice::Kind::rescan:
        rescanInstruments();
        break;
    case soundmenu::Choice::Kind::originalSound:
        if (neural)
            restoreTakeParts(track, part);
        else
            processor.setMelodyPartInstrument(part, nullptr, signature);
        refreshLanes();
        break;
    // The render cases do not refresh the lanes themselves; showRenderNotice does that once a
    // notice reports changed parts.
    case soundmenu::Choice::Kind::builtIn:
        renderInstrumentPart(track, part, choice.index, std::nullopt);
        break;
    case soundmenu::Choice::Kind::installed:
        renderInstrumentPart(track, part, renderjob::kNoBuiltInSlot, installed[choice.index]);
        break;
    case soundmenu::Choice::Kind::nothing:
        break;
    }
}

// Gives a take's parts their original sound back; a negative part means every part of the track.
// False means that either the commit or the saving of the mix failed.
bool VeltorTromzEditor::restoreTakeParts(int track, int part)
{
    auto& engine = processor.neuralEngine;
    const auto audioFile = engine.getAudioFile();
    auto edited = engine.copyResult();
    // The loop walks a second copy, so replacing audio in the edited result cannot disturb the
    // list being iterated.
    for (const auto& candidate : engine.copyResult().parts)
        if (candidate.track == track && (part < 0 || candidate.part == part))
            edited.replacePartAudio(track, candidate.part, {}, {}, {}, {});
    if (!engine.commitPartEdits(edited, audioFile.getFullPathName()))
        return false;
    // The mix is read from the engine after the commit, and nothing is written to disk if the
    // commit was refused.
    return instrumentmix::saveInstrumentMix(audioFile.getParentDirectory(), engine.instrumentMixVar());
}

void VeltorTromzEditor::pickSample(int track, int part)
{
    fileChooser = std::make_unique<juce::FileChooser>(soundmenu::sampleChooserTitle(processor.copyArrangement(), track, part),
                                                      juce::File(), kSamplePatterns);
    juce::Component::SafePointer<VeltorTromzEditor> window(this);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [window, track, part](const juce::FileChooser& chooser) {
                                 const auto file = chosenFile(chooser);
                                 // Hands the file to onSampleDropped, which keeps loading, status
                                 // text and lane refresh in one place.
                                 if (window != nullptr && file)
                                     window->onSampleDropped(track, part, *file);
                             });
}

void VeltorTromzEditor::onSampleDropped(int track, int part, const juce::File& file)
{
    if (!processor.assignUserSample(track, file, part))
        showSoundStatus(kSampleRefused);
    else
        showSoundStatus(soundmenu::sampleLoadedStatus(processor.copyArrangement(), track, part, file));
    refreshLanes();
}

// For a neural take this restores the parts' own audio, within the sample tracks and while the
// engine is idle. For a composed song it only empties the matching sample slot; a rendered Melody
// instrument is removed through applyInstrumentChoice instead.
void VeltorTromzEditor::onRestoreSound(int track, int part)
{
    auto& engine = processor.neuralEngine;
    if (engine.takeReady.load())
    {
        if (juce::isPositiveAndNotGreaterThan(track, kLastSampleTrack) && !engine.isThreadRunning())
        {
            restoreTakeParts(track, part);
            if (processor.onSongChanged)
                processor.onSongChanged();
        }
    }
    else if (const int slot = SampleBank::slotIndex(track, part); slot >= 0)
    {
        {
            // The bank's lock covers only the emptying of the slot and is released before
            // onSongChanged runs.
            const juce::ScopedLock hold(processor.sampleBank.lock);
            processor.sampleBank.slots[static_cast<size_t>(slot)] = LoadedSample {};
        }
        if (processor.onSongChanged)
            processor.onSongChanged();
    }
    refreshLanes();
}
