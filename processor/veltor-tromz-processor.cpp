/*
 * Brings the studio up with a song ready to play, carries tempo and song changes into it, and
 * shuts it down in order. Construction composes the first song, connects the live and export
 * engines to the shared drum kits and effect banks, registers the parameter listeners, and then
 * posts the background work. Tempo changes pass through parameterCoupling, whose callback is
 * setSongBpm. After construction, the song is written under stateLock together with a raised
 * songEdits, which tells the audio thread to copy it again.
 */
#include "processor/veltor-tromz-processor.h"

#include "common/paths.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "neural/cloud-jobs.h"
#include "neural/reference-learning.h"
#include "neural/take-files.h"
#include "neural/take-loader.h"
#include "online/offline-planner.h"
#include "processor/parameter-layout.h"
#include "processor/parameter-values.h"
#include "processor/song-summary.h"

namespace
{
constexpr int kFirstSongSeed = 1;
constexpr double kStartSampleRate = 44100.0;
} // namespace

VeltorTromzProcessor::VeltorTromzProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), false)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      neuralEngine(takefiles::rendererFolder()),
      parameters(*this, nullptr, processorparameters::kStateType, processorparameters::createParameterLayout()),
      parameterCoupling(parameters, [this](int bpm) { setSongBpm(bpm); }),
      masterChain(parameters),
      userPrefs(loadUserPrefs()),
      layerFx(std::make_unique<LayerFxBank>()),
      masterEq(masterChain.masterEq()),
      jobPool(1),
      lookupState(std::make_shared<LookupState>()),
      studio(StudioContext::processWide())
{
    // The start asks for the documents folder many times; it sees one set of folders.
    const paths::FolderSnapshot folders;
    neuralEngine.setTakeLoader(loadNeuralResult);
    neuralEngine.setCloudJob([](NeuralBeatEngine& engine) { runCloudGeneration(engine); });
    neuralEngine.setRecoveryJob([](NeuralBeatEngine& engine) { runTrackRecovery(engine); });
    // Needs the studio and layerFx from the initialiser list, and has to come before the tempo and
    // status line below, which read the finished song.
    composeFirstSong();

    liveEngine.drumKits = &studio.drumKits;
    liveEngine.becomeLivePlayer();
    stemExporter.engine.drumKits = &studio.drumKits;
    // The engine borrows the effect and sample banks by plain pointer, so they must stay in place
    // while it can play; replacing layerFx would leave it pointing at a destroyed bank.
    liveEngine.stemFx = &stemFx;
    liveEngine.layerFx = layerFx.get();
    liveEngine.sampleBank = &sampleBank;
    // Loads the built-in SoundFonts here, never on the audio thread; the voices' and buses'
    // buffers are playback's, sized by prepareToPlay for the device's block.
    liveEngine.loadInstruments(kStartSampleRate);

    // Before anyone listens, so showing the song's tempo couples nothing.
    parameterCoupling.showSongTempo(song.bpm);
    statusText = songSummaryLine();
    for (const auto* id : processorparameters::kListenedParameterIds)
        parameters.addParameterListener(id, this);

    // The learning pass runs on the pool and stops at its next file or block once the
    // processor is going away.
    referenceLearner = [state = lookupState](const juce::File& folder, const juce::String& family, juce::int64 nowMs) {
        // The lambda holds the shared state rather than the processor, so the stop check stays
        // valid however long the job runs. The acquire load pairs with the release store in the
        // destructor.
        return referencelearning::runReferenceLearning(folder, family, nowMs,
                                                       paths::referencesFolder().getChildFile(family),
                                                       [state] { return !state->alive.load(std::memory_order_acquire); });
    };
    postStartWork();
    startTimer(kTimerPeriodMs);
    // The timer first fires after a full period, so the first pass is requested directly.
    timerCallback();
    ensureAdsSync(true);
    // The outer callback is looked up at each change, so it can be set or replaced after
    // construction.
    account.onChange = [this] {
        if (onAccountChanged)
            onAccountChanged();
    };
}

void VeltorTromzProcessor::composeFirstSong()
{
    // Without any recorded taste the member defaults, "trap" and "dark, confident", stay. An empty
    // count map likewise leaves its own default in place.
    const auto taste = deriveUserTaste(userPrefs);
    if (taste.samples >= 1)
    {
        if (const auto favourite = mostCountedWord(userPrefs.genres); favourite.isNotEmpty())
            genre = favourite;
        if (const auto favourite = mostCountedWord(userPrefs.emotions); favourite.isNotEmpty())
            emotion = favourite;
    }

    // The song needs its own kit; the others are decoded on the pool.
    studio.drumKits.decodeBuiltInKitsOnDemand();
    studio.drumKits.ensureKitsLoaded();

    // Charts are not consulted for the first song: the default climate stands.
    SongRequest request;
    request.genre = genre;
    request.emotion = emotion;
    request.reference = reference;
    request.seed = kFirstSongSeed;
    request.taste = taste;
    // The plan is made from the same texts, climate, seed and taste as the request that carries
    // it, so a change to one of them has to reach both.
    request.plan = planOffline(genre, emotion, reference, request.climate, kFirstSongSeed, taste);
    song = producePlayableSong(request, studio, *layerFx).song;
    songReady = true;
}

VeltorTromzProcessor::~VeltorTromzProcessor()
{
    // The order matters. The timer stops first so that it posts no new job, then the flag is
    // cleared and the counter raised so that running work can see it is no longer wanted, and only
    // then is the pool waited for, up to 8 seconds. Waiting before clearing the flag would let a
    // learning pass run on through that time.
    stopTimer();
    lookupState->alive.store(false, std::memory_order_release);
    lookupState->requestCounter.fetch_add(1);
    jobPool.removeAllJobs(true, kShutdownWaitMs);
    for (const auto* id : processorparameters::kListenedParameterIds)
        parameters.removeParameterListener(id, this);
}

const juce::String VeltorTromzProcessor::getName() const
{
    return paths::kProductName;
}

juce::String VeltorTromzProcessor::songSummaryLine() const
{
    // The leading :: selects the free function; without it the member of the same name would hide
    // it.
    return ::songSummaryLine(song, projectName);
}

void VeltorTromzProcessor::setParameterValue(const char* id, float value)
{
    processorparameters::setParameterValue(parameters, id, value);
}

float VeltorTromzProcessor::getParameterValue(const char* id, float fallback) const
{
    return processorparameters::getParameterValue(parameters, id, fallback);
}

void VeltorTromzProcessor::setSongBpm(int bpm)
{
    // While a neural take is live, the composed song keeps its tempo and the status line is left
    // alone.
    if (neuralEngine.takeReady.load())
        return;
    bpm = juce::jlimit(processorparameters::kLowestBpm, processorparameters::kHighestBpm, bpm);
    // The summary reads the song, so it is built under the same lock and after the new tempo is
    // stored.
    const juce::ScopedLock hold(stateLock);
    song.bpm = bpm;
    ++songEdits;
    statusText = songSummaryLine();
}

void VeltorTromzProcessor::setSong(Arrangement newSong)
{
    // The song arrives by value, so any copying is done before the lock is taken and only a move
    // happens under it.
    const juce::ScopedLock hold(stateLock);
    song = std::move(newSong);
    ++songEdits;
}

void VeltorTromzProcessor::setBpm(int bpm)
{
    // Goes through the coupling rather than straight to setSongBpm, so that the "bpm" parameter
    // follows the song.
    parameterCoupling.setBpm(bpm);
}

void VeltorTromzProcessor::parameterChanged(const juce::String& parameterId, float newValue)
{
    // JUCE calls this synchronously on whichever thread changed the parameter, not necessarily the
    // message thread.
    parameterCoupling.parameterChanged(parameterId, newValue);
}

