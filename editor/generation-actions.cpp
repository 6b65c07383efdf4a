/*
 * Starts, cancels and recovers generation, and decides how a tempo that is typed, looked up or
 * dialled reaches the song. A click on GENERATE copies the window's choices to the processor,
 * writes a request file and hands it to the engine's thread; the finished take comes in later
 * through the timer. Refusals appear as the engine's status or as an action message. Tempo takes
 * two routes: without a loaded take it is set directly, and with one it waits in pendingTempoBpm
 * for the timer to run the edit.
 */
#include "editor/veltor-tromz-editor.h"

#include "composer/studio-context.h"
#include "editor/generation-recovery.h"
#include "editor/generation-request.h"
#include "editor/reference-audio-file.h"
#include "editor/tempo-debounce.h"
#include "genres/genre-folders.h"
#include "neural/generation-endpoint.h"
#include "neural/take-files.h"

// GENERATE and the take request, the genre box, the reference tempo and the tempo slider, recovery.

namespace
{
// Shorter texts name no song worth looking up.
constexpr int kLongestIgnoredQuery = 2;

/** Writes a new take's request and starts the engine on it; every refusal becomes the
    engine's status. Only while the engine is idle; true when the engine started. */
bool startTake(NeuralBeatEngine& engine, const juce::String& family, const juce::String& direction,
               const juce::String& authHeader)
{
    using namespace generationrequest;
    const auto renderer = engine.getRendererFolder();
    const auto url = generationendpoint::readGenerationEndpoint();
    // An address means the cloud renders and an empty one means this machine does; the reference
    // check, the pending record and the interpreter below all depend on it.
    const bool cloud = url.isNotEmpty();
    if (const auto refusal = endpointRefusal(url, authHeader, renderer); refusal.isNotEmpty())
    {
        engine.setStatus(refusal);
        return false;
    }

    const auto takeFolder = takefiles::createTakeFolder(renderer);
    if (takeFolder == juce::File())
    {
        engine.setStatus(kNoTakeFolder);
        return false;
    }
    const auto reference = referenceaudio::readAudioReferences(renderer, family);
    if (const auto refusal = referenceRefusal(cloud, reference); refusal.isNotEmpty())
    {
        engine.setStatus(refusal);
        return false;
    }

    const auto requestFile = takeFolder.getChildFile(takefiles::kRequestFile);
    if (!takefiles::writeObject(requestFile, makeRequest(family, direction, drawSeed(), reference)))
        return false;
    // Recorded before the engine starts, so the take's folder is already noted if the run is cut
    // short.
    if (cloud)
        takefiles::writePendingCloudTake(renderer, takeFolder);
    // The interpreter that was checked is the one that runs: runtime.json's, resolved.
    const auto python = cloud ? juce::String() : takefiles::readRuntime(renderer).python.getFullPathName();
    return engine.startFreshGeneration(requestFile, python, url, authHeader);
}
} // namespace

void VeltorTromzEditor::wireGeneration()
{
    generateButton.onClick = [this] { onGenerate(); };
    recoverButton.onClick = [this] { onRecover(); };
    genreBox.onChange = [this] { onGenreChanged(); };
    // Every keystroke, Return and leaving the box already try the local tempo (the box's
    // listener); Return alone may go online.
    referenceBox.onReturnKey = [this] { onBpmReturn(); };
    bpmSlider.onValueChange = [this] { onTempoSliderChanged(); };
}

void VeltorTromzEditor::onGenerate()
{
    requestGeneration();
}

void VeltorTromzEditor::requestGeneration()
{
    auto& engine = processor.neuralEngine;
    // A tempo edit still waiting belongs to the old take. It is dropped even when the click only
    // cancels, or the timer would run it afterwards.
    pendingTempoBpm = 0;
    if (engine.isThreadRunning())
    {
        engine.cancel();
        return;
    }
    if (processor.exportRunning.load() || processor.vocals.getRecordingSlot() != -1)
        return;
    // Checked before the endpoint is read, so rendering on this machine needs the sign-in too.
    if (processor.account.token.isEmpty())
    {
        showActionMessage(generationrequest::kSignInFirst);
        return;
    }

    const auto family = generationrequest::familyFor(genreBox.getText());
    processor.genre = genreBox.getText();
    processor.emotion = emotionBox.getText();
    processor.reference = referenceBox.getText();
    // Both players are stopped, since either the composed song or a loaded take may be sounding.
    processor.setPlaying(false);
    engine.neuralPlaying = false;
    const auto direction = generationrequest::directionFor(emotionBox.getText(), referenceBox.getText());
    generationRequested = true;
    const auto header = bearerAuthHeader(processor.account);

    if (!engine.isThreadRunning() && startTake(engine, family, direction, header))
    {
        // Reached only once the engine has started, so a refused request keeps the lyrics of the
        // present beat.
        const juce::ScopedLock hold(processor.stateLock);
        processor.lyrics.clear();
    }
    actionMessage.clear();
    statusLabel.setText(engine.getStatus(), juce::dontSendNotification);
    // Runs a tick at once, so the button turns to CANCEL and the other controls lock without
    // waiting for the timer.
    timerCallback();
}

void VeltorTromzEditor::onRecover()
{
    auto& engine = processor.neuralEngine;
    const auto header = bearerAuthHeader(processor.account);
    if (!engine.isThreadRunning())
    {
        // The loaded take's file is offered only in take mode; otherwise an empty File stands for
        // "no take". While the engine runs, nothing is started and only the status line is
        // refreshed.
        const auto loadedTake = engine.takeReady.load() ? engine.getAudioFile() : juce::File();
        const auto request
            = generationrecovery::requestToRecover(engine.getJobFile(), engine.getRendererFolder(), loadedTake);
        if (request == juce::File())
            engine.setStatus(generationrecovery::kNothingToRecover);
        else
            engine.startRecovery(request, header);
    }
    actionMessage.clear();
    statusLabel.setText(engine.getStatus(), juce::dontSendNotification);
}

void VeltorTromzEditor::onGenreChanged()
{
    // Auto is not a genre, so it gets no folder. The box is compared by its text, looked up
    // through the item's id.
    if (genreBox.getText() == genreBox.getItemText(genreBox.indexOfItemId(kAutoGenreItemId)))
        return;
    // The folder has to exist before the kits are read again. The kits belong to the process-wide
    // context, so the reload reaches everything that shares it.
    ensureGenreFolder(genreBox.getText());
    StudioContext::processWide().drumKits.reloadKits();
}

// Returns false, changing nothing, while a take is loaded; callers use that to avoid announcing a
// tempo that was not set.
bool VeltorTromzEditor::setReferenceTempo(int bpm)
{
    if (processor.neuralEngine.takeReady.load())
        return false;
    processor.setBpm(bpm);
    // Calls onTempoSliderChanged before returning, which does nothing here because no take is
    // loaded.
    bpmSlider.setValue(bpm, juce::sendNotificationSync);
    return true;
}

void VeltorTromzEditor::onBpmReturn()
{
    const auto query = referenceBox.getText().trim();
    if (query.length() <= kLongestIgnoredQuery)
        return;
    // The local lookup comes first, and only a result below 1 sends the query online.
    if (const int bpm = VeltorTromzProcessor::localBpmForReference(query); bpm >= 1)
    {
        setReferenceTempo(bpm);
        return;
    }
    requestOnlineBpm(query);
}

void VeltorTromzEditor::requestOnlineBpm(const juce::String& query)
{
    // Raised before the length check, so even a query too short to look up cancels the reply still
    // awaited.
    const int serial = ++bpmLookupSerial;
    if (query.trim().length() <= kLongestIgnoredQuery)
        return;
    processor.lookupSongBpmOnline(query, [window = juce::Component::SafePointer<VeltorTromzEditor>(this),
                                          serial](int bpm, juce::String source) {
        // The window is tested first because it may have closed meanwhile. If lookup 4 answers
        // after lookup 5 began, 4 no longer matches and its tempo is dropped. The callback touches
        // controls, so it has to arrive on the message thread.
        if (window == nullptr || serial != window->bpmLookupSerial)
            return;
        if (bpm > 0 && window->setReferenceTempo(bpm))
            window->showActionMessage(juce::String(bpm) + " BPM from " + source);
        // The casts give the list one element type, which the loop needs because the controls
        // belong to different classes.
        for (juce::Component* control : { static_cast<juce::Component*>(&window->generateButton),
                                          static_cast<juce::Component*>(&window->exportButton),
                                          static_cast<juce::Component*>(&window->saveButton),
                                          static_cast<juce::Component*>(&window->openButton),
                                          static_cast<juce::Component*>(&window->addRecButton),
                                          static_cast<juce::Component*>(&window->keyBox) })
            control->setEnabled(true);
        window->updateHistoryButton();
    });
}

void VeltorTromzEditor::onTempoSliderChanged()
{
    // Without a take the parameter attachment alone carries the change; this path is for re-timing
    // a take while the engine is idle.
    if (!processor.neuralEngine.takeReady.load() || processor.neuralEngine.isThreadRunning())
        return;
    int songBpm = 0;
    {
        const juce::ScopedLock hold(processor.stateLock);
        songBpm = processor.song.bpm;
    }
    const int bpm = tempodebounce::requestedTempo(bpmSlider.getValue(), songBpm);
    if (bpm == 0)
        return;
    // Each further change replaces the tempo and restarts the wait, so stepping from 120 to 125
    // leads to one edit at 125.
    pendingTempoBpm = bpm;
    pendingTempoDueMs = juce::Time::getMillisecondCounterHiRes() + tempodebounce::kSettleMs;
}

juce::String VeltorTromzEditor::currentStatusText() const
{
    return statusSourceText();
}

void VeltorTromzEditor::showActionMessage(const juce::String& text)
{
    actionMessage = text;
    // Remembers the status being hidden, because the timer keeps the message only as long as that
    // status stands.
    actionMessageCovers = currentStatusText();
    statusLabel.setText(text, juce::dontSendNotification);
}
