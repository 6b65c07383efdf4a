#pragma once

#include "neural/neural-result.h"
#include "neural/producer-tag.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>

/** How long each local child may run before it is stopped and counts as failed. */
struct LocalJobLimits
{
    double renderMs = 900000.0;
    double adjustMs = 1800000.0;
    double transcribeMs = 1800000.0;
};

/** The one background worker behind GENERATE and its follow-up jobs. A starter writes the
    job while the thread is idle and starts it; the thread reports only through the status
    line and, when a take has loaded, the published result and an incremented serial. */
class NeuralBeatEngine : public juce::Thread
{
public:
    static constexpr const char* kThreadName = "VELTOR AI Audio";
    static constexpr const char* kRenderLockName = "VELTOR-ACE-STEP-RENDER";
    static constexpr const char* kIdleStatus = "Generate a new beat using the audition renderer.";
    /** The destructor waits no longer for a job to end: beyond a killed child's wait and
        the end of what it started (5 s each); requests and reads stop within a second. */
    static constexpr int kLongestQuitWaitMs = 15000;

    /** Loads a take: the take folder, its parsed result.json, its parsed transcription (void
        when none) and whether this is the second pass. It publishes through publishTake;
        a load that publishes nothing has failed and has set the status. */
    using TakeLoader = std::function<void(NeuralBeatEngine&, const juce::File& takeFolder, const juce::var& result,
                                          const juce::var& transcription, bool secondPass)>;

    /** A cloud generation or a recovery, run on the engine thread. */
    using RemoteJob = std::function<void(NeuralBeatEngine&)>;

    explicit NeuralBeatEngine(juce::File rendererFolder);
    ~NeuralBeatEngine() override;

    void setTakeLoader(TakeLoader loader) { takeLoader = std::move(loader); }
    void setCloudJob(RemoteJob job) { cloudJob = std::move(job); }
    void setRecoveryJob(RemoteJob job) { recoveryJob = std::move(job); }
    /** The local children's time limits. Set only while idle. */
    void setLocalJobLimits(LocalJobLimits limits) { localLimits = limits; }

    /** Sees every status text as it is set (on the setting thread); for the tests' record of
        what the status line showed. Set only while idle. */
    void setStatusObserver(std::function<void(const juce::String&)> observer) { statusObserver = std::move(observer); }

    /** GENERATE: a fresh take whose request.json is written. An empty generation URL selects
        the local renderer. False while a job runs. */
    bool startFreshGeneration(const juce::File& requestFile, const juce::String& python,
                              const juce::String& generationUrl, const juce::String& bearerHeader);

    /** A key or tempo change of the loaded take into the new take of editJobFile. */
    bool startAdjustment(const juce::File& editJobFile, const juce::String& transcriptionPython,
                         const juce::var& instrumentMix);

    /** Loading a saved take; refused (with its status) when its result.json is missing. */
    bool reloadSavedNeuralAudio(const juce::File& takeFolder, const juce::var& savedInstrumentMix);

    /** RECOVER for the take whose request.json is given. */
    bool startRecovery(const juce::File& requestFile, const juce::String& bearerHeader);

    /** GENERATE while a job runs: the job ends at its next poll with its cancellation text. */
    void cancel();

    void setStatus(const juce::String& text);
    /** Adds text to the end of the status line, read and replaced under the status lock. */
    void appendStatus(const juce::String& text);
    juce::String getStatus() const;
    juce::File getAudioFile() const;
    juce::File takeFile(const juce::String& name) const;
    juce::var getTakeInfo() const;
    juce::String getAuthHeader() const { return authHeader; }
    juce::String getGenerationUrl() const { return generationUrl; }
    juce::File getRendererFolder() const { return rendererFolder; }
    juce::File getJobFile() const { return jobFile; }

    /** Runs the take loader on the engine thread; see TakeLoader. */
    void load(const juce::File& takeFolder, const juce::var& result, const juce::var& transcription, bool secondPass);

    NeuralResult copyResult() const;

    /** Gives the take the solo flags: under resultLock, every part is silenced or not by them. */
    void applySoloState(const SoloState& solo);

    /** The current take itself, for the audio thread and the stem mixer, which smooth its
        part gains in place. Only while holding resultLock. */
    NeuralResult& lockedResult() { return result; }

    /** Writes the replacement state of an edited copy back; false (nothing written) while a
        job runs, when another take has loaded, or when the copy is of another mix. */
    bool commitPartEdits(const NeuralResult& edited, const juce::String& audioPath);

    /** The take's own audio as the loader publishes it beside the result. A first pass (new
        audio) stops playback, rewinds and replaces the producer tag; a second pass keeps the
        tag, the position and playback. */
    struct LoadedTakeAudio
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 44100.0;
        bool firstPass = true;
        ProducerTag tag;
    };

    /** The loader's one way to publish: the result (with the take's audio when given) under
        the result lock, then the audio file, take record and status under the status lock,
        then the serial. */
    void publishTake(NeuralResult newResult, const juce::File& newAudioFile, const juce::var& newTakeInfo,
                     const juce::String& finalStatus, std::optional<LoadedTakeAudio> loaded = std::nullopt);

    /** The current parts as instrument-mix.json holds them, taken under the result lock. */
    juce::var instrumentMixVar() const;

    std::atomic<int> resultSerial { 0 };
    /** Counts the jobs started, so a starter sees that its job ran even once it has ended. */
    std::atomic<int> jobsStarted { 0 };
    std::atomic<double> playSeconds { 0.0 };
    std::atomic<double> takeSeconds { 0.0 };
    std::atomic<bool> takeReady { false };
    std::atomic<bool> neuralPlaying { false };

    // Shared with the loader and the audio callback under resultLock.
    juce::CriticalSection resultLock;
    ProducerTag producerTag;
    juce::AudioBuffer<float> takeAudio;
    double takeSampleRate = 44100.0;
    double playPosition = 0.0;
    juce::var carriedInstrumentMix;

private:
    void run() override;
    void runLocal();
    bool runAdjustment(const juce::File& takeFolder);
    bool runRender(const juce::File& takeFolder);
    juce::var runTranscription(const juce::File& takeFolder, bool& cancelled);
    bool isRunningAnyJob() const { return isThreadRunning(); }
    bool startJob();

    mutable juce::CriticalSection statusLock;
    NeuralResult result;
    juce::String status { kIdleStatus };
    juce::String pythonPath;
    juce::String generationUrl;
    juce::String authHeader;
    const juce::File rendererFolder;
    juce::File jobFile;
    juce::File audioFile;
    bool reloadOnly = false;
    bool adjust = false;
    bool recover = false;
    juce::var takeInfo;

    LocalJobLimits localLimits;
    TakeLoader takeLoader;
    RemoteJob cloudJob;
    RemoteJob recoveryJob;
    std::function<void(const juce::String&)> statusObserver;
};
