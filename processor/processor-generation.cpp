/*
 * Turns a genre, emotion and reference text into a new song and keeps a history of takes that can
 * be brought back. A request gathered from the processor's fields goes to generateSong, and its
 * outcome is installed under stateLock and then pushed as a take. Restoring a take stops playback,
 * installs what the take holds and rewinds, as a new song does. While neuralEngine.takeReady is
 * set, mutes, gains and samples belong to the engine's result, guarded by resultLock; otherwise
 * they belong to the composed song's mix and the sample bank. Callbacks such as onSongChanged are
 * called after stateLock is released.
 */
#include "processor/veltor-tromz-processor.h"

#include "composer/studio-context.h"
#include "plugins/library-files.h"
#include "processor/user-samples.h"

// Composing new songs on the message thread, the take history, and the user's own samples.

namespace
{
constexpr float kDefaultBpmParameter = 140.0f;
} // namespace

void VeltorTromzProcessor::stopAndClearPlayback()
{
    setPlaying(false);
}

// The rack and the effect tails are cleared on a start as well as on a stop, so nothing left from
// earlier sound rings into the new playback. The live engine is reset only on a stop.
// positionBeats is not touched here; the methods that install a new song set it to zero
// themselves.
void VeltorTromzProcessor::setPlaying(bool play)
{
    fxRack.reset();
    playing = play;
    if (!play)
        liveEngine.reset();
    clearEffectTails(masterFx, stemFx);
}

// The member name hides the free function of the same name, so the composed branch needs the
// leading :: to reach it. The other forwarding methods below do the same.
bool VeltorTromzProcessor::isMuted(int track, int part)
{
    if (neuralEngine.takeReady.load())
    {
        const juce::ScopedLock hold(neuralEngine.resultLock);
        return isTakeMuted(neuralEngine.lockedResult(), track, part);
    }
    const juce::ScopedLock hold(stateLock);
    return ::isMuted(mix, track, part);
}

void VeltorTromzProcessor::setStemGainDb(int track, float db)
{
    if (neuralEngine.takeReady.load())
    {
        const juce::ScopedLock hold(neuralEngine.resultLock);
        setTakeStemGainDb(neuralEngine.lockedResult(), track, db);
        return;
    }
    ::setStemGainDb(mix, track, db);
}

// The flag picks both the data and its lock: a live take keeps its part gains in the engine's
// result under resultLock, a composed song in layerFx under stateLock. The getter must choose the
// same way, or it would report a gain other than the one just set.
void VeltorTromzProcessor::setPartGainDb(int track, int part, float db)
{
    if (neuralEngine.takeReady.load())
    {
        const juce::ScopedLock hold(neuralEngine.resultLock);
        setTakePartGainDb(neuralEngine.lockedResult(), track, part, db);
        return;
    }
    const juce::ScopedLock hold(stateLock);
    ::setPartGainDb(*layerFx, track, part, db);
}

float VeltorTromzProcessor::getPartGainDb(int track, int part)
{
    if (neuralEngine.takeReady.load())
    {
        const juce::ScopedLock hold(neuralEngine.resultLock);
        return takePartGainDb(neuralEngine.lockedResult(), track, part);
    }
    const juce::ScopedLock hold(stateLock);
    return ::partGainDb(*layerFx, track, part);
}

int VeltorTromzProcessor::localBpmForReference(const juce::String& referenceText)
{
    return ::localBpmForReference(referenceText, StudioContext::processWide().charts);
}

// Playback stops before anything is composed, because generateSong works on layerFx and stemFx
// directly through the stores. A seed other than 0 also changes the label under which the take is
// recorded.
void VeltorTromzProcessor::generateBeat(const juce::String& genreText, const juce::String& emotionText,
                                        const juce::String& referenceText, uint32_t seed, bool keepComposedTempo,
                                        int requestedBpm, bool learn)
{
    stopAndClearPlayback();

    GenerationRequest request;
    request.arguments = { genreText, emotionText, referenceText, seed, keepComposedTempo, requestedBpm, learn };
    request.studyCharts = studyCharts;
    request.bpmParameter = getParameterValue("bpm", kDefaultBpmParameter);
    // fetch_add returns the value before the increment. With variation at 4 the request carries 4,
    // while the take label made later in pushTake reads 5.
    request.variationBefore = variation.fetch_add(1);
    {
        const juce::ScopedLock hold(stateLock);
        request.projectName = projectName;
    }
    request.effectRack = rackContents();

    GenerationStores stores { studio, userPrefs, *layerFx, stemFx };
    auto outcome = generateSong(request, stores);
    // The outcome's genre and emotion are installed, but the reference stays the caller's text. It
    // must be set before the install, which pushes a take that records it.
    reference = referenceText;
    installGeneratedSong(std::move(outcome), seed != 0);
}

void VeltorTromzProcessor::installGeneratedSong(GenerationOutcome outcome, bool seeded)
{
    genre = outcome.genre;
    emotion = outcome.emotion;
    {
        const juce::ScopedLock hold(stateLock);
        lyrics = {};
        song = std::move(outcome.song);
        ++songEdits;
        songReady = true;
        statusText = outcome.status;
    }
    // setBpm runs outside the lock and after the song is in place. The status is then written a
    // second time, so the outcome's text is what remains once the tempo has been set.
    setBpm(outcome.tempo);
    {
        const juce::ScopedLock hold(stateLock);
        statusText = outcome.status;
    }
    positionBeats = 0.0;
    liveEngine.reset();
    // The take is pushed last, so its snapshot holds the final tempo and the emptied lyrics.
    pushTake(seeded ? kGenerateWithSeedTakeLabel : kGenerateTakeLabel);
    if (onSongChanged)
        onSongChanged();
}

// Song and lyrics are copied under one hold of stateLock, so they belong together. The snapshot is
// built from the copies after the lock is released, which keeps the hold short.
void VeltorTromzProcessor::pushTake(const juce::String& label)
{
    Arrangement songNow;
    juce::String lyricsNow;
    {
        const juce::ScopedLock hold(stateLock);
        songNow = song;
        lyricsNow = lyrics;
    }
    ::pushTake(takes, currentTake,
               makeTakeSnapshot(songNow, rackContents(), genre, emotion, reference, lyricsNow,
                                takeLabel(label, variation.load())));
}

// Brings a take back without pushing a new one. A take with no document leaves the current song in
// place and restores only its texts, tempo and status.
void VeltorTromzProcessor::restoreTake(const TakeSnapshot& take)
{
    stopAndClearPlayback();
    auto restore = takeRestore(take, installedPlugins());
    genre = restore.genre;
    emotion = restore.emotion;
    reference = restore.reference;
    if (restore.document)
        installArrangement(std::move(*restore.document));
    // installArrangement has already set the song's own tempo and a summary as status, so the
    // take's tempo and status must follow it to win.
    setBpm(restore.bpm);
    {
        const juce::ScopedLock hold(stateLock);
        lyrics = restore.lyrics;
        statusText = restore.status;
        songReady = true;
    }
    positionBeats = 0.0;
    liveEngine.reset();
    if (onSongChanged)
        onSongChanged();
}

juce::String VeltorTromzProcessor::takeHistoryLabel() const
{
    return ::takeHistoryLabel(takes, currentTake);
}

// Composes again with the arguments listenAbArguments derives from the last composition, the
// current texts and the song's tempo. When it yields none, only the status text changes and
// playback goes on.
void VeltorTromzProcessor::regenerateListenAb(bool variantB)
{
    int songBpm = 0;
    {
        const juce::ScopedLock hold(stateLock);
        songBpm = song.bpm;
    }
    if (const auto arguments = listenAbArguments(studio.composition, variantB, { genre, emotion, reference }, songBpm))
    {
        generateBeat(arguments->genre, arguments->emotion, arguments->reference, arguments->seed,
                     arguments->keepComposedTempo, arguments->requestedBpm, arguments->learn);
        return;
    }
    const juce::ScopedLock hold(stateLock);
    statusText = kListenAbRefusal;
}

// Works as regenerateListenAb does, with the phase in place of the variant and a refusal text of
// its own.
void VeltorTromzProcessor::regenerateListenAbPhaseA(bool phaseA)
{
    int songBpm = 0;
    {
        const juce::ScopedLock hold(stateLock);
        songBpm = song.bpm;
    }
    if (const auto arguments = listenAbPhaseAArguments(studio.composition, phaseA, { genre, emotion, reference }, songBpm))
    {
        generateBeat(arguments->genre, arguments->emotion, arguments->reference, arguments->seed,
                     arguments->keepComposedTempo, arguments->requestedBpm, arguments->learn);
        return;
    }
    const juce::ScopedLock hold(stateLock);
    statusText = kListenAbPhaseARefusal;
}

bool VeltorTromzProcessor::hasListenAbLock() const
{
    return ::hasListenAbLock(studio.composition.takeRequest);
}

// The returned copy is made before the lock is released, so the caller can read it without holding
// stateLock.
Arrangement VeltorTromzProcessor::copyArrangement() const
{
    const juce::ScopedLock hold(stateLock);
    return song;
}

bool VeltorTromzProcessor::setMelodyPartInstrument(int part, std::shared_ptr<const RenderedInstrument> instrument,
                                                   const juce::String& signature)
{
    {
        const juce::ScopedLock hold(stateLock);
        auto& melodyParts = song.parts(TrackId::Melody);
        // The range is tested first because the second check is given the index. With three parts,
        // 0 to 2 pass while -1 and 3 are refused. Check and write share one hold of the lock, so
        // the song cannot change between them.
        if (part < 0 || part >= static_cast<int>(melodyParts.size())
            || !acceptsMelodyInstrument(song, part, signature, neuralEngine.takeReady.load(),
                                        neuralEngine.isThreadRunning()))
            return false;
        melodyParts[static_cast<size_t>(part)].instrument = std::move(instrument);
        ++songEdits;
    }
    pushTake(kMelodySoundTakeLabel);
    if (onSongChanged)
        onSongChanged();
    return true;
}

bool VeltorTromzProcessor::assignUserSample(int track, const juce::File& file, int part)
{
    if (neuralEngine.takeReady.load())
    {
        const auto result = usersamples::assignTakeSample(neuralEngine, track, file, part);
        if (!result.applied)
            return false;
        // A sample can be applied and still have a problem to report. The text then goes to the
        // status and the call still counts as a success.
        if (result.problem.isNotEmpty())
        {
            const juce::ScopedLock hold(stateLock);
            statusText = result.problem;
        }
    }
    else if (!usersamples::loadSlot(sampleBank, studio.eight08Calibration, track, file, part))
        return false;
    if (onSongChanged)
        onSongChanged();
    return true;
}

juce::String VeltorTromzProcessor::partSampleName(int track, int part) const
{
    if (neuralEngine.takeReady.load())
        return usersamples::takeSampleName(neuralEngine.copyResult(), track, part);
    return usersamples::bankSampleName(sampleBank, track, part);
}

EffectRackContents VeltorTromzProcessor::rackContents() const
{
    return fxRack.contents();
}

PluginCatalogue VeltorTromzProcessor::installedPlugins() const
{
    return pluginlibrary::installedEffectsCatalogue();
}

void VeltorTromzProcessor::installRack(const EffectRackContents& contents)
{
    fxRack.restore(contents);
}

void VeltorTromzProcessor::loadNewlyDiscoveredEffects()
{
    fxRack.loadNewlyInstalled(installedPlugins());
}
