/*
 * Runs the engine thread's local jobs: a fresh render, an adjustment of a take, or the loading of
 * a saved one. runLocal takes a lock shared between processes, lets any script the job needs write
 * into the take folder, then checks result.json and hands the take to load. A fresh render loads
 * twice, first so that its audio can be played and again after runTranscription. Each script step
 * starts a child, polls it while passing on its status, and kills it on cancel or past its limit
 * in localLimits.
 */
#include "neural/neural-beat-engine.h"

#include "common/user-process-lock.h"
#include "neural/render-estimate.h"
#include "neural/script-process.h"
#include "neural/take-files.h"

namespace
{
constexpr int kPollIntervalMs = 150;
// The destructor's limit, kLongestQuitWaitMs, has to leave room for this wait: up to 5000 of its
// 15000 ms can go here, so raise them together.
constexpr int kKilledChildWaitMs = 5000;

double millisecondsSince(double startMs)
{
    return juce::Time::getMillisecondCounterHiRes() - startMs;
}

/** The interpreter and script of a job, only when both are usable files; see
    takefiles::resolveRunnableFile. */
bool startScript(ScriptProcess& process, const juce::String& interpreterPath, const juce::File& renderer,
                 const char* scriptName, const juce::File& jobFile)
{
    const auto interpreter = takefiles::resolveRunnableFile(interpreterPath);
    const auto script = takefiles::resolveScript(renderer, scriptName);
    if (interpreter == juce::File() || script == juce::File())
        return false;
    return process.start(scriptCommand(interpreter, script, jobFile));
}
} // namespace

void NeuralBeatEngine::runLocal()
{
    UserProcessLock renderLock(kRenderLockName);
    if (! renderLock.tryEnter())
    {
        setStatus("Another VELTOR instance is rendering. Try again when it finishes.");
        return;
    }

    const auto takeFolder = jobFile.getParentDirectory();
    // Two flags decide the steps: a fresh render has both false, a saved take has only reloadOnly,
    // and an adjustment has both, so it skips runRender after runAdjustment.
    if (adjust && ! runAdjustment(takeFolder))
        return;

    if (! reloadOnly && ! runRender(takeFolder))
        return;

    const auto takeResult = takefiles::readObject(takeFolder.getChildFile(takefiles::kResultFile));
    if (! takefiles::resultSucceeded(takeResult))
    {
        setStatus(takefiles::renderFailureText(takeResult, takeFolder));
        return;
    }

    juce::var transcription;
    if (reloadOnly)
    {
        transcription = takefiles::readObject(takeFolder.getChildFile(takefiles::kTranscriptionFile));
    }
    else
    {
        // load returns nothing, so success is read from the serial, which publishTake raises as
        // its last step. If it hasn't moved, no take was published and the loader's own status
        // must stay on show.
        const int serialBefore = resultSerial.load(std::memory_order_acquire);
        load(takeFolder, takeResult, {}, false);
        if (resultSerial.load(std::memory_order_acquire) == serialBefore)
            return;
        setStatus("Audio ready - press Play | Preparing editable tracks...");

        bool cancelled = false;
        transcription = runTranscription(takeFolder, cancelled);
        if (cancelled)
            return;
    }

    if (threadShouldExit())
    {
        setStatus("Cancelled");
        return;
    }
    // A fresh render passes true because its audio is already loaded and may be playing. A reload
    // or adjustment passes false, as this is its only load.
    load(takeFolder, takeResult, transcription, ! reloadOnly);
}

bool NeuralBeatEngine::runAdjustment(const juce::File& takeFolder)
{
    ScriptProcess child;
    if (! startScript(child, pythonPath, rendererFolder, takefiles::kAdjustScript, jobFile))
    {
        setStatus("Could not start audio adjustment.");
        return false;
    }

    const double startMs = juce::Time::getMillisecondCounterHiRes();
    while (child.isRunning())
    {
        // Cancel and timeout share one outcome and one text. With the default adjustMs of 1800000
        // the child is stopped after 30 minutes.
        if (threadShouldExit() || millisecondsSince(startMs) > localLimits.adjustMs)
        {
            child.kill(kKilledChildWaitMs);
            setStatus("Adjustment cancelled; original beat retained.");
            return false;
        }
        if (const auto message = takefiles::readStatusMessage(takeFolder); message.isNotEmpty())
            setStatus(message);
        // A wait rather than a sleep, so that the notify in cancel cuts the pause short.
        wait(kPollIntervalMs);
    }

    if (! child.succeeded())
    {
        const auto editError = takefiles::readObject(takeFolder.getChildFile(takefiles::kEditErrorFile));
        const auto& error = editError["error"];
        const auto reason = error.isString() && error.toString().isNotEmpty() ? error.toString()
                                                                               : juce::String("See adjustment log");
        setStatus("Adjustment failed; original retained. " + reason);
        return false;
    }
    // From here the job is the new take itself: jobFile moves from the edit job to request.json in
    // the same folder. A failed adjustment leaves it as it was.
    jobFile = takeFolder.getChildFile(takefiles::kRequestFile);
    return true;
}

bool NeuralBeatEngine::runRender(const juce::File& takeFolder)
{
    auto estimate = estimateRenderStages(jobFile, rendererFolder, secondsNow());
    setStatus(formatProgressEta(estimate, secondsNow(), -1.0));

    ScriptProcess child;
    if (! startScript(child, pythonPath, rendererFolder, takefiles::kRenderScript, jobFile))
    {
        setStatus("Could not start local renderer.");
        return false;
    }

    const double startMs = juce::Time::getMillisecondCounterHiRes();
    while (child.isRunning())
    {
        // Read once, so that the text shown matches the reason for the kill even if a cancel
        // arrives in between.
        const bool cancelled = threadShouldExit();
        if (cancelled || millisecondsSince(startMs) > localLimits.renderMs)
        {
            child.kill(kKilledChildWaitMs);
            setStatus(cancelled ? "Cancelled" : "Render timed out. Try a shorter take.");
            return false;
        }
        const auto message = takefiles::readStatusMessage(takeFolder);
        setStatus(updateRenderProgress(estimate, message, takeFolder, secondsNow()));
        wait(kPollIntervalMs);
    }

    // The loop also ends when the child exits by itself, so a cancel during the last interval is
    // caught here, before the exit state is judged.
    if (threadShouldExit())
    {
        setStatus("Cancelled");
        return false;
    }
    // A render that did not exit cleanly by itself (a signal, a crash) never counts, even
    // when it left a result.json behind.
    if (! child.succeeded())
    {
        setStatus(takefiles::renderFailureText(takefiles::readObject(takeFolder.getChildFile(takefiles::kResultFile)),
                                               takeFolder));
        return false;
    }
    return true;
}

// Tracks are optional. A missing runtime or script, a failed start, a failed run or a timeout
// gives a void result with cancelled left false, and runLocal still makes its second load. Only a
// cancel sets the flag, and then the take from the first load stays published.
juce::var NeuralBeatEngine::runTranscription(const juce::File& takeFolder, bool& cancelled)
{
    const auto transcriptionPython = takefiles::readRuntime(rendererFolder).transcriptionPython;
    if (transcriptionPython == juce::File() || takefiles::resolveScript(rendererFolder, takefiles::kTranscribeScript) == juce::File())
        return {};

    setStatus("Audio ready - press Play | Separating tracks...");

    // Only what this run writes may count as its transcription.
    const auto transcriptionFile = takeFolder.getChildFile(takefiles::kTranscriptionFile);
    transcriptionFile.deleteFile();

    ScriptProcess child;
    if (! startScript(child, transcriptionPython.getFullPathName(), rendererFolder, takefiles::kTranscribeScript, jobFile))
        return {};

    const double startMs = juce::Time::getMillisecondCounterHiRes();
    while (child.isRunning())
    {
        if (threadShouldExit())
        {
            child.kill(kKilledChildWaitMs);
            setStatus("Audio ready | Track preparation cancelled");
            cancelled = true;
            return {};
        }
        if (millisecondsSince(startMs) > localLimits.transcribeMs)
        {
            child.kill(kKilledChildWaitMs);
            return {};
        }
        setStatus("Audio ready - press Play | " + takefiles::readStatusMessage(takeFolder));
        wait(kPollIntervalMs);
    }

    if (! child.succeeded())
        return {};
    return takefiles::readObject(transcriptionFile);
}
