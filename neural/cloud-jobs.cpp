/*
 * Runs two jobs on the engine's take folder: a new cloud generation, and the recovery of what a
 * saved take lacks. Generation posts the request, saves the job id, publishes the mix as soon as
 * it plays, then fetches the tracks and loads the take a second time. Recovery resumes the
 * downloads when the result file names a cloud job, and otherwise reruns the local transcription
 * script. The files in the folder carry the state from step to step, which is why they are read
 * again after each one.
 */
#include "neural/cloud-jobs.h"

#include "common/json-values.h"
#include "common/user-process-lock.h"
#include "neural/cloud-transcription.h"
#include "neural/decodable-audio.h"
#include "neural/generation-endpoint.h"
#include "neural/script-process.h"
#include "neural/take-files.h"

namespace
{
constexpr int kTranscribePollMs = 150;
constexpr double kTranscribeLimitMs = 1800000.0;
constexpr int kKilledChildWaitMs = 5000;
constexpr int kDefaultRequestedBpm = 120;

// Both callbacks hold the engine by reference, so a client must not outlive it; the callers here
// keep theirs on the stack.
CloudJobClient makeClient(NeuralBeatEngine& engine, const juce::String& baseUrl, const CloudClientLimits& limits)
{
    return CloudJobClient(baseUrl, engine.getAuthHeader(), [&engine] { return engine.threadShouldExit(); },
                          [&engine](const juce::String& text) { engine.setStatus(text); }, limits);
}

/** The tempo a request asks for, within the take range; 120 when it names none. */
int requestedBpm(const juce::var& request)
{
    const auto& bpm = request["bpm"];
    if (! jsonvalues::isNumber(bpm))
        return kDefaultRequestedBpm;
    return (int) cloudtranscription::takeTempo(jsonvalues::toDouble(bpm, kDefaultRequestedBpm));
}

// Success starts as false and is set to true by downloadCloudAudio. Until then the record serves
// recovery, which needs cloud_job and cloud_url.
juce::var jobRecord(const CloudJobClient& client, const juce::var& request)
{
    auto* record = new juce::DynamicObject();
    record->setProperty("cloud_job", client.getJobId());
    record->setProperty("cloud_url", client.getBaseUrl());
    record->setProperty("requested_bpm", requestedBpm(request));
    record->setProperty("requested_key", request["key"]);
    record->setProperty("success", false);
    return juce::var(record);
}

double secondsSince(double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

bool loadPublished(NeuralBeatEngine& engine, const juce::File& takeFolder, const juce::var& result,
                   const juce::var& transcription, bool secondPass)
{
    // The call to load yields no result here, so a changed serial is taken as the sign that the
    // take was published.
    const int before = engine.resultSerial.load(std::memory_order_acquire);
    engine.load(takeFolder, result, transcription, secondPass);
    return engine.resultSerial.load(std::memory_order_acquire) != before;
}

/** Runs transcribe.py for a saved local take; false (with the status set) when it did not
    finish cleanly. */
bool transcribeAgain(NeuralBeatEngine& engine)
{
    const auto renderer = engine.getRendererFolder();
    const auto interpreter = takefiles::readRuntime(renderer).transcriptionPython;
    const auto script = takefiles::resolveScript(renderer, takefiles::kTranscribeScript);
    if (interpreter == juce::File() || script == juce::File())
    {
        engine.setStatus("Track recovery requires the local transcription runtime for this saved beat.");
        return false;
    }

    // A local object, so the lock spans the script's whole run and not just its start.
    UserProcessLock renderLock(NeuralBeatEngine::kRenderLockName);
    if (! renderLock.tryEnter())
    {
        engine.setStatus("Another render is running; retry recovery when it finishes.");
        return false;
    }

    ScriptProcess child;
    if (! child.start(scriptCommand(interpreter, script, engine.getJobFile())))
    {
        engine.setStatus("Could not start track recovery.");
        return false;
    }
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    while (child.isRunning())
    {
        // Both conditions are tested once per 150 ms pass. The limit is 30 minutes, after which
        // the script is killed; the mix is not touched here.
        if (engine.threadShouldExit() || secondsSince(startMs) * 1000.0 > kTranscribeLimitMs)
        {
            child.kill(kKilledChildWaitMs);
            engine.setStatus("Recovery stopped. Original beat retained.");
            return false;
        }
        engine.wait(kTranscribePollMs);
    }
    // The loop ends when the script stops running, which does not yet mean that it succeeded.
    if (! child.succeeded())
    {
        engine.setStatus("Recovery failed. Original beat retained; use RECOVER to retry.");
        return false;
    }
    return true;
}

/** Downloads what a saved cloud take lacks; false (with the status set) when anything failed. */
bool recoverFromCloud(NeuralBeatEngine& engine, const juce::File& takeFolder, const juce::var& result,
                      const CloudClientLimits& limits)
{
    const auto recordedUrl = result["cloud_url"].toString();
    // The job belongs to the service that created it, so a take recorded under another endpoint is
    // refused before any request is sent.
    if (recordedUrl != generationendpoint::readGenerationEndpoint())
    {
        engine.setStatus("Recovery cloud service does not match this app configuration.");
        return false;
    }

    auto client = makeClient(engine, recordedUrl, limits);
    client.setJobId(takefiles::readObject(takeFolder.getChildFile(takefiles::kResultFile))["cloud_job"].toString());

    // The mix on disk decides how much is fetched. If it decodes, only the tracks are downloaded;
    // if it is missing or broken, the mix comes first, and a failure there skips the tracks.
    bool downloaded = false;
    // The client strips trailing slashes, so a recorded URL ending in one fails this comparison.
    // Records made by jobRecord pass, because they store the stripped form.
    if (! generationendpoint::isValidCloudJobId(client.getJobId()) || recordedUrl != client.getBaseUrl()
        || ! generationendpoint::isAllowedGenerationUrl(client.getBaseUrl()) || engine.getAuthHeader().isEmpty())
        engine.setStatus(cloudjobs::kRecoverySignIn);
    else if (! decodableaudio::decodes(takeFolder.getChildFile(CloudJobClient::kMixFileName)))
        downloaded = client.downloadCloudAudio(takeFolder) && client.fetchCloudStems(takeFolder);
    else
        downloaded = client.fetchCloudStems(takeFolder);

    if (! downloaded)
        engine.setStatus(cloudjobs::kRecoveryIncomplete);
    return downloaded;
}
} // namespace

void runCloudGeneration(NeuralBeatEngine& engine, const CloudClientLimits& limits)
{
    const auto takeFolder = engine.getJobFile().getParentDirectory();
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    auto client = makeClient(engine, engine.getGenerationUrl(), limits);
    const auto request = takefiles::readObject(takeFolder.getChildFile(takefiles::kRequestFile));

    // Checked before the POST, so a run that could not collect its result creates no job.
    if (! generationendpoint::isAllowedGenerationUrl(client.getBaseUrl()) || engine.getAuthHeader().isEmpty())
    {
        engine.setStatus(cloudjobs::kSignInToGenerate);
        return;
    }
    if (! request.isObject())
    {
        engine.setStatus("The generation request could not be read. Generate again.");
        return;
    }

    int statusCode = 0;
    const auto reply = client.sendJsonRequest("POST", CloudJobClient::kGeneratePath, request, statusCode);
    // Only 202 counts as accepted. A status of 0 means no reply came, and the service may still
    // have taken the job, so nothing is resent automatically.
    if (statusCode != 202)
    {
        const auto error = reply["error"].toString();
        engine.setStatus(error.isNotEmpty() ? error
                                            : "Generation could not be confirmed. Check your account before retrying.");
        return;
    }
    client.setJobId(reply["id"].toString());
    // The id becomes part of the polling path and is saved to disk, so it is checked before either
    // use.
    if (! generationendpoint::isValidCloudJobId(client.getJobId()))
    {
        engine.setStatus("Invalid cloud job response. Do not generate again until the job is checked.");
        return;
    }

    // Saved before any waiting: from here on a stop or lost connection can be recovered from disk,
    // and downloadCloudAudio needs this file to exist. If saving fails, the status text is the one
    // place left that shows the id.
    const auto resultFile = takeFolder.getChildFile(takefiles::kResultFile);
    if (! takefiles::writeObject(resultFile, jobRecord(client, request)))
    {
        engine.setStatus("Could not save cloud job identity: " + client.getJobId());
        return;
    }

    if (! client.downloadCloudAudio(takeFolder))
        return;
    // Read again because downloadCloudAudio has changed success and path in the file since it was
    // written above.
    auto result = takefiles::readObject(resultFile);
    // The empty transcription lets the mix play while the tracks are still being prepared. If it
    // was not published, fetching them is skipped.
    if (! loadPublished(engine, takeFolder, result, {}, false))
        return;
    if (auto* record = result.getDynamicObject())
    {
        // Counted from before the POST, so it includes the request, the wait for the job and the
        // download.
        record->setProperty("client_playable_seconds", secondsSince(startMs));
        takefiles::writeObject(resultFile, result);
    }
    engine.setStatus("Audio ready - press Play | Preparing editable tracks...");

    if (client.fetchCloudStems(takeFolder))
    {
        const auto transcription = takefiles::readObject(takeFolder.getChildFile(takefiles::kTranscriptionFile));
        if (transcription.isObject())
        {
            engine.load(takeFolder, result, transcription, true);
            return;
        }
    }
    // Reached when the tracks failed or their transcription could not be read. The text is
    // appended so that the reason fetchCloudStems reported stays visible; the mix remains loaded.
    engine.appendStatus(" | Use RECOVER for this beat.");
}

void runTrackRecovery(NeuralBeatEngine& engine, const CloudClientLimits& limits)
{
    const auto takeFolder = engine.getJobFile().getParentDirectory();
    const auto result = takefiles::readObject(takeFolder.getChildFile(takefiles::kResultFile));
    // A non-empty job id marks a cloud take; without one the take counts as local.
    const bool cloudTake = result["cloud_job"].toString().isNotEmpty();
    if (cloudTake ? ! recoverFromCloud(engine, takeFolder, result, limits) : ! transcribeAgain(engine))
        return;

    const auto transcription = takefiles::readObject(takeFolder.getChildFile(takefiles::kTranscriptionFile));
    if (! takefiles::resultSucceeded(transcription))
    {
        engine.setStatus("Recovery incomplete. Original beat retained.");
        return;
    }
    // A cloud recovery may have rewritten the result file, for instance with a new mix path, so
    // the copy read at the start can be stale.
    const auto freshResult = takefiles::readObject(takeFolder.getChildFile(takefiles::kResultFile));
    const auto loadedFolder = engine.getAudioFile().getParentDirectory().getFullPathName();
    // The load counts as a second pass only if the engine's current audio comes from this same
    // folder; otherwise it is a first load. Case is ignored because Windows paths may differ in
    // it.
    const bool sameTake = loadedFolder.equalsIgnoreCase(takeFolder.getFullPathName());
    engine.load(takeFolder, freshResult, transcription, sameTake);
}
