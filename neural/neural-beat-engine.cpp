/*
 * Starts, cancels and dispatches the engine's jobs, and guards the state they share with other
 * threads. Each starter refuses while the thread runs, since the job fields it writes carry no
 * lock, and then calls startJob; run picks recovery, cloud or local work from those fields. A
 * loaded take comes back through publishTake, which fills the result under resultLock, then the
 * take record and status under statusLock, and raises resultSerial last. The two locks are never
 * nested here, so there is no lock order to keep.
 */
#include "neural/neural-beat-engine.h"

#include "common/status-line.h"
#include "common/thread-stop.h"
#include "neural/instrument-mix.h"
#include "neural/take-files.h"

NeuralBeatEngine::NeuralBeatEngine(juce::File renderer) : juce::Thread(kThreadName), rendererFolder(std::move(renderer))
{
}

NeuralBeatEngine::~NeuralBeatEngine()
{
    // Every step of a job notices the exit flag within moments (children are killed, reads
    // and downloads stop); the limit only stops a quit from hanging on one that does not,
    // which ends the process rather than killing the thread under this object.
    cancel();
    threadstop::stopOrEndProcess(*this, kLongestQuitWaitMs);
}

bool NeuralBeatEngine::startFreshGeneration(const juce::File& requestFile, const juce::String& python,
                                            const juce::String& url, const juce::String& bearerHeader)
{
    if (isRunningAnyJob())
        return false;
    jobFile = requestFile;
    reloadOnly = adjust = false;
    carriedInstrumentMix = juce::var();
    pythonPath = python;
    generationUrl = url;
    // Only the cloud service is sent the account's token.
    authHeader = url.isNotEmpty() ? bearerHeader : juce::String();
    neuralPlaying = false;
    setStatus("~0% complete | ETA calculating...");
    return startJob();
}

bool NeuralBeatEngine::startAdjustment(const juce::File& editJobFile, const juce::String& transcriptionPython,
                                       const juce::var& instrumentMix)
{
    if (isRunningAnyJob() || ! takeReady)
        return false;
    jobFile = editJobFile;
    carriedInstrumentMix = instrumentMix;
    pythonPath = transcriptionPython;
    neuralPlaying = false;
    // Both flags are needed: adjust makes runLocal run the adjustment script, and reloadOnly makes
    // it skip the render. They also keep run off the cloud path when generationUrl still holds an
    // earlier job's value.
    reloadOnly = adjust = true;
    setStatus("Adjusting beat: 0% complete");
    return startJob();
}

bool NeuralBeatEngine::reloadSavedNeuralAudio(const juce::File& takeFolder, const juce::var& savedInstrumentMix)
{
    if (isRunningAnyJob())
        return false;
    if (! takeFolder.getChildFile(takefiles::kResultFile).existsAsFile())
    {
        setStatus("Saved audio is missing. Generate a new beat.");
        return false;
    }
    adjust = false;
    jobFile = takeFolder.getChildFile(takefiles::kRequestFile);
    carriedInstrumentMix = savedInstrumentMix;
    reloadOnly = true;
    setStatus("Loading saved audio...");
    return startJob();
}

bool NeuralBeatEngine::startRecovery(const juce::File& requestFile, const juce::String& bearerHeader)
{
    if (isRunningAnyJob())
        return false;
    jobFile = requestFile;
    authHeader = bearerHeader;
    // The other flags and the URL keep their values from the last job, which is why run tests
    // recover first.
    recover = true;
    setStatus(juce::CharPointer_UTF8("Recovering stems / MIDI for this beat \xe2\x80\x94 no new generation..."));
    return startJob();
}

bool NeuralBeatEngine::startJob()
{
    // Counted before the thread starts, so even a job that ends at once is in the count when
    // startJob returns.
    jobsStarted.fetch_add(1);
    return startThread();
}

void NeuralBeatEngine::cancel()
{
    signalThreadShouldExit();
    // Wakes a poll loop from its 150 ms wait, so that it sees the exit flag without delay.
    notify();
}

// Statuses come from renderers, the cloud service and take files too: each is cut to one
// line, so the window's poll never copies or lays out a megabyte message.
void NeuralBeatEngine::setStatus(const juce::String& text)
{
    const auto line = statusline::oneLine(text);
    {
        const juce::ScopedLock lock(statusLock);
        status = line;
    }
    // Called after the lock is released, so a slow observer doesn't hold up threads that read the
    // status.
    if (statusObserver)
        statusObserver(line);
}

void NeuralBeatEngine::appendStatus(const juce::String& text)
{
    const auto addition = statusline::oneLine(text);
    juce::String combined;
    {
        const juce::ScopedLock lock(statusLock);
        status += (text.startsWithChar(' ') ? " " : "") + addition;
        combined = status;
    }
    if (statusObserver)
        statusObserver(combined);
}

juce::String NeuralBeatEngine::getStatus() const
{
    const juce::ScopedLock lock(statusLock);
    return status;
}

juce::File NeuralBeatEngine::getAudioFile() const
{
    const juce::ScopedLock lock(statusLock);
    return audioFile;
}

juce::File NeuralBeatEngine::takeFile(const juce::String& name) const
{
    return getAudioFile().getParentDirectory().getChildFile(name);
}

juce::var NeuralBeatEngine::getTakeInfo() const
{
    const juce::ScopedLock lock(statusLock);
    return takeInfo;
}

NeuralResult NeuralBeatEngine::copyResult() const
{
    const juce::ScopedLock lock(resultLock);
    return result;
}

bool NeuralBeatEngine::commitPartEdits(const NeuralResult& edited, const juce::String& audioPath)
{
    if (isRunningAnyJob())
        return false;
    if (getAudioFile().getFullPathName() != audioPath)
        return false;

    const juce::ScopedLock lock(resultLock);
    // The same mix object, not equal contents, shows that the copy was taken from this result. Two
    // null mixes would compare equal but show nothing, so null is refused first.
    if (edited.mix == nullptr || edited.mix != result.mix)
        return false;
    // Parts are matched by track and part together, not by position. An edited part without a
    // match is passed over, and parts the copy lacks keep their state.
    for (const auto& editedPart : edited.parts)
        for (auto& part : result.parts)
            if (part.track == editedPart.track && part.part == editedPart.part)
            {
                part.audio = editedPart.audio;
                part.originalAudio = editedPart.originalAudio;
                part.replacement = editedPart.replacement;
                part.instrument = editedPart.instrument;
                part.pluginXml = editedPart.pluginXml;
                part.pluginState = editedPart.pluginState;
            }
    return true;
}

juce::var NeuralBeatEngine::instrumentMixVar() const
{
    const juce::ScopedLock lock(resultLock);
    return instrumentmix::writeInstrumentMix(result.parts);
}

void NeuralBeatEngine::applySoloState(const SoloState& solo)
{
    const juce::ScopedLock lock(resultLock);
    applySolo(result, solo);
}

void NeuralBeatEngine::publishTake(NeuralResult newResult, const juce::File& newAudioFile, const juce::var& newTakeInfo,
                                   const juce::String& finalStatus, std::optional<LoadedTakeAudio> loaded)
{
    {
        const juce::ScopedLock lock(resultLock);
        // The solo flags come from the take being replaced, not from the loader, so a solo changed
        // while the new take was loading still holds.
        newResult.solo = result.solo;
        applySolo(newResult, newResult.solo);
        result = std::move(newResult);
        if (loaded.has_value())
        {
            // The rewind shares one hold of resultLock with the audio swap below, so a thread that
            // takes the lock can't meet new audio with the old position.
            if (loaded->firstPass)
            {
                neuralPlaying = false;
                producerTag = std::move(loaded->tag);
                playPosition = 0.0;
                playSeconds = 0.0;
            }
            takeAudio = std::move(loaded->audio);
            takeSampleRate = loaded->sampleRate;
            // In seconds: 441000 samples at 44100 Hz give 10.0. The rate is a double, so fractions
            // are kept; the loader has to give one above 0.
            takeSeconds = takeAudio.getNumSamples() / loaded->sampleRate;
            takeReady = true;
        }
    }
    {
        const juce::ScopedLock lock(statusLock);
        audioFile = newAudioFile;
        takeInfo = newTakeInfo;
        status = finalStatus;
    }
    if (statusObserver)
        statusObserver(finalStatus);
    // Must stay last: the release pairs with an acquiring read such as runLocal's, so a thread
    // that sees the new number also sees the result, file and status stored before it.
    resultSerial.fetch_add(1, std::memory_order_release);
}

void NeuralBeatEngine::load(const juce::File& takeFolder, const juce::var& takeResult, const juce::var& transcription,
                            bool secondPass)
{
    if (takeLoader)
        takeLoader(*this, takeFolder, takeResult, transcription, secondPass);
}

void NeuralBeatEngine::run()
{
    if (recover)
    {
        // Cleared before the job runs, so that the next start isn't taken for a recovery.
        recover = false;
        if (recoveryJob)
            recoveryJob(*this);
        // Each path through run drops the header when its job ends, so a token lasts for one job
        // and the next starter that needs one has to supply it.
        authHeader = {};
        return;
    }
    if (! reloadOnly && ! adjust && generationUrl.isNotEmpty())
    {
        if (cloudJob)
            cloudJob(*this);
        authHeader = {};
        return;
    }
    runLocal();
    authHeader = {};
}
