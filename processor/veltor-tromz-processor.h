#pragma once

#include "account/account-manager.h"
#include "common/paths.h"
#include "engine/sample-bank.h"
#include "engine/song-render-engine.h"
#include "engine/vocal-bank-mix-inputs.h"
#include "fx/eq-settings.h"
#include "fx/layer-fx-bank.h"
#include "fx/mix-fx.h"
#include "fx/stem-fx-bank.h"
#include "neural/neural-beat-engine.h"
#include "processor/background-jobs.h"
#include "processor/lookup-state.h"
#include "processor/master-chain-parameters.h"
#include "processor/solo-mutes.h"
#include "processor/parameter-coupling.h"
#include "processor/plugin-fx-rack.h"
#include "processor/song-mix-state.h"
#include "processor/song-generation.h"
#include "processor/take-history.h"
#include "project/stem-exporter.h"
#include "recording/vocal-bank.h"
#include "song/arrangement.h"
#include "style/user-prefs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class StudioContext;

/**
    The studio's centre: it owns every engine by value, holds the one live song with its
    transport, the parameters, the take history and the one background worker, and composes
    a first song while it is constructed, so the window opens on a playable beat.

    Threads: constructed and destroyed on the message thread; the audio device thread runs
    processBlock; the "Pool" worker runs background jobs, which never touch the processor and
    hand results back to the message thread only while the shared LookupState is alive.
*/
class VeltorTromzProcessor : public juce::AudioProcessor,
                             private juce::AudioProcessorValueTreeState::Listener,
                             private juce::Timer
{
public:
    using LookupState = ::LookupState;

    static constexpr int kTimerPeriodMs = 60000;
    static constexpr int kShutdownWaitMs = 8000;
    static constexpr const char* kWelcomeStatus = "Type a genre, an emotion, or a song - then Generate.";

    VeltorTromzProcessor();
    ~VeltorTromzProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.4; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    /** Builds the master equaliser from the three fxEq parameter groups, once per processor. */
    void updateMasterEq();

    /** Replaces the live song. Every writer of `song` goes through this or editSong, so the
        audio thread copies the song only when it changed. */
    void setSong(Arrangement newSong);

    /** Changes the live song in place under the state lock. */
    template <typename Edit>
    void editSong(Edit&& edit)
    {
        const juce::ScopedLock hold(stateLock);
        edit(song);
        ++songEdits;
    }

    /** The summary of the song (and the project's name); callers hold stateLock. */
    juce::String songSummaryLine() const;

    /** The user's tempo: clamped to 60..200, given to the song and shown by the "bpm" parameter. */
    void setBpm(int bpm);
    /** The song's tempo (nothing while a neural take is live), and the status line. */
    void setSongBpm(int bpm);

    /** Sets a parameter by id in plain units, notifying the host; clamped to its range and
        snapped to its interval. An unknown id changes nothing. */
    void setParameterValue(const char* id, float value);
    /** A parameter's current plain value, or the fallback when no parameter has that id. */
    float getParameterValue(const char* id, float fallback) const;

    /** Composes a new song from the texts (seed 0: a new seed; a requested tempo outside
        60..200: none), installs it and records it as a take. Message thread. */
    void generateBeat(const juce::String& genreText, const juce::String& emotionText, const juce::String& referenceText,
                      uint32_t seed, bool keepComposedTempo, int requestedBpm, bool learn);
    /** Records the live song as a take ("Take <variation>" for an empty label). */
    void pushTake(const juce::String& label);
    /** Installs a take of the history; callers move currentTake first. */
    void restoreTake(const TakeSnapshot& take);
    /** "<label>  (3/5)" for the current take; empty without one. */
    juce::String takeHistoryLabel() const;
    /** The developer A/B regenerates of the locked prompt and seed. */
    void regenerateListenAb(bool variantB);
    void regenerateListenAbPhaseA(bool phaseA);
    bool hasListenAbLock() const;
    /** A copy of the live song, taken under the state lock. */
    Arrangement copyArrangement() const;
    /** The EXPORT menu's one entry: refuses what cannot be exported now, else copies what the
        export needs and posts one job. `done` gets the one message (empty on success) on the
        message thread: before this returns for a refusal, after the job for an export; never
        once the processor is gone. Message thread. */
    void exportSong(const juce::File& destination, int type, std::function<void(juce::String)> done);
    /** Gives a MELODY part the instrument rendered from its notes, unless the notes changed
        since (the signature), a neural take is live or the neural engine is busy; false then. */
    bool setMelodyPartInstrument(int part, std::shared_ptr<const RenderedInstrument> instrument,
                                 const juce::String& signature);
    /** Gives a user sample to a track (part -1) or one of its parts; false when it was refused. */
    bool assignUserSample(int track, const juce::File& file, int part);
    /** The name of the user sound a lane shows for (track, part); empty for none. */
    juce::String partSampleName(int track, int part) const;
    /** Saves the project into the folder: the vocal takes, then project.xml as the commit. */
    bool writeProject(const juce::File& folder);
    /** Opens a project folder; false (with nothing changed) when it cannot be opened. */
    bool readProject(const juce::File& folder);
    /** Installs the song of an "Arrangement" tree with its rack; false (nothing changed) for
        any other tree. */
    bool readArrangementTree(const juce::ValueTree& tree);

    /** Starts or stops the transport where it stands; stopping silences every voice. */
    void setPlaying(bool play);
    /** The lanes' mute of a track (part -1) or a part, of the live take or song. */
    bool isMuted(int track, int part);
    /** The volume of a track or a part, -24..+12 dB, on the live take or song. */
    void setStemGainDb(int track, float db);
    void setPartGainDb(int track, int part, float db);
    float getPartGainDb(int track, int part);
    /** The tempo known offline for a SONG / ARTIST text; 0 for none. */
    static int localBpmForReference(const juce::String& referenceText);

    /** Stops the transport and clears every voice and effect tail, as a new song needs. */
    void stopAndClearPlayback();

    /** After a completed effect discovery pass: loads the saved effects that waited for their
        plug-in to be discovered and that the new catalogue holds. Message thread. */
    void loadNewlyDiscoveredEffects();

    /** Starts an ad sync on the pool unless one started within the hour (force skips the hour)
        or one runs. Message thread. */
    void ensureAdsSync(bool force);

    /** Looks up a song's tempo: offline at once, else on the pool. The callback runs on the
        message thread, and only for the newest lookup while the processor lives. */
    void lookupSongBpmOnline(const juce::String& query, std::function<void(int bpm, juce::String source)> callback);

    /** Posts the reference-learning job unless chart study is off or one is queued or running.
        Runs every minute and once at construction. */
    void timerCallback() override;

    /** The learning pass the pool's learning job runs per genre (empty: import only). */
    void setReferenceLearner(ReferenceLearner learner) { referenceLearner = std::move(learner); }

    // Members, in the order construction needs: the pool goes before the song, the banks and
    // the engines its jobs could reach, and the neural engine is destroyed last.
    NeuralBeatEngine neuralEngine;
    int appliedTakeSerial = 0;
    std::atomic<bool> exportRunning { false };
    std::function<void(bool)> onAdsUpdated;
    std::function<void()> onAccountChanged;
    std::atomic<int> armedVocalSlot { -1 };
    juce::String genre { "trap" };
    juce::String emotion { "dark, confident" };
    juce::String reference;
    bool studyCharts = true;
    std::function<void()> onSongChanged;
    /** The composed song's mutes and solos (under stateLock) and stem gains (atomics). */
    SongMixState mix;
    PluginFxRack fxRack;
    juce::AudioProcessorValueTreeState parameters;
    processorparameters::ParameterCoupling parameterCoupling;
    MasterChainParameters masterChain;
    UserPrefs userPrefs;
    AccountManager account;
    SongRenderEngine liveEngine;
    MixFx masterFx;
    StemFxBank stemFx;
    std::unique_ptr<LayerFxBank> layerFx;
    ParametricEqState masterEq;
    bool masterEqParametric = false;
    SampleBank sampleBank;
    VocalBank vocals;
    /** Writes the files a lane drags out of the window; message thread only. */
    StemExporter stemExporter { paths::temporaryFolder().getChildFile("VELTORTromz") };
    Arrangement song;
    juce::CriticalSection stateLock;
    /** Counts the changes of `song`; written under stateLock. */
    juce::uint64 songEdits = 1;
    std::atomic<bool> playing { false };
    std::atomic<int> variation { 1 };
    juce::ThreadPool jobPool;
    std::shared_ptr<LookupState> lookupState;
    std::atomic<double> positionBeats { 0.0 };
    std::atomic<double> playheadBeats { 0.0 };
    std::atomic<double> pendingSeekBeats { -1.0 };
    double currentSampleRate = 44100.0;
    juce::String statusText { kWelcomeStatus };
    juce::String projectName;
    juce::String lyrics;
    juce::int64 lastAdSyncMs = 0;
    std::atomic<bool> adSyncRunning { false };
    bool songReady = false;
    std::vector<TakeSnapshot> takes;
    int currentTake = -1;

private:
    void parameterChanged(const juce::String& parameterId, float newValue) override;

    void composeFirstSong();
    /** Posts, ahead of every other job of the pool, the start's work that the first song does
        not wait for: the genre folders, the kit reload their new Kits folders call for and
        the decoding of the other built-in kits. */
    void postStartWork();
    void installGeneratedSong(GenerationOutcome outcome, bool seeded);
    bool installArrangement(ArrangementDocument document);
    /** A saved neural take's folder is used only inside the renderer's takes folder. */
    bool isSavedTakeFolder(const juce::File& takeFolder) const;
    juce::String currentTakeFolderPath() const;
    juce::String currentInstrumentMixText();
    /** The user samples' file paths as properties of a state or project tree, and back. */
    void writeUserSamplePaths(juce::ValueTree& tree) const;
    void readUserSamplePaths(const juce::ValueTree& tree);
    void clearUserSamples();
    /** The effect rack's saved contents, the plug-ins it may load (those the last effect
        discovery pass found), and installing contents. */
    EffectRackContents rackContents() const;
    PluginCatalogue installedPlugins() const;
    void installRack(const EffectRackContents& contents);
    void processNeuralTake(juce::AudioBuffer<float>& buffer, bool takeWasPlaying, double blockBeats, float gain);
    void processComposedSong(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, float gain);
    void applyMasterChainSettings(double bpm);

    // The audio thread's copy of the song, taken again only after the song changed, and then
    // assigned over the previous copy so that its storage is reused.
    Arrangement renderSong;
    juce::uint64 renderSongEdits = 0;

    /** The one studio this program composes for. */
    StudioContext& studio;
    ReferenceLearner referenceLearner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltorTromzProcessor)
};
