/*
 * Composes a song from typed texts and gathers what the processor needs to install it.
 * generateSong settles genre, emotion, reference and seed first, records them in the studio's take
 * request, then plans, composes, sets the tempo and makes the result playable. The two A/B
 * functions later turn that same take request back into arguments, so the locked prompt and seed
 * can go through generateSong again under different listening switches. Each generation overwrites
 * the lock.
 */
#include "processor/song-generation.h"

#include "composer/composition-driver.h"
#include "composer/genre-stem-fx-defaults.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "genres/genre-climate-reader.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "online/chart-climate-builder.h"
#include "online/offline-planner.h"
#include "processor/generation-rules.h"
#include "processor/learned-genre-profile.h"
#include "processor/song-summary.h"
#include "song/notes-signature.h"

namespace
{
constexpr int kPerformersAlways = 2; // slot B: the performers when the genre route asks
constexpr int kPerformersLegacy = 1; // slot A: no performers

void lockPrompt(TakeRequest& lock, const juce::String& genre, const juce::String& emotion, const juce::String& label,
                const juce::String& referenceText, const ResolvedReference& reference, uint32_t seed)
{
    lock.genre = genre;
    lock.emotion = emotion;
    lock.reference = label;
    lock.refRaw = reference.query.isNotEmpty() ? reference.query : referenceText;
    lock.refSong = reference.title;
    lock.refArtist = reference.artist;
    lock.refSrc = reference.source;
    lock.seed = seed;
    lock.locked = true;
    // Emptied so that generateSong can tell whether an id was set during this run; a leftover one
    // would be kept and give the new take the old id.
    lock.lastTakeId = {};
    lock.lastSeed = 0;
}

// A later source replaces an earlier one whole, with no merging: a valid learned profile wins over
// both the charts and the genre's file. The file is read only when charts are not studied; if
// neither it nor the profile is valid then, a default climate is returned.
ChartClimate generationClimate(const juce::String& genre, bool studyCharts, ChartStore& charts)
{
    ChartClimate climate;
    if (studyCharts)
        climate = buildChartClimate(genre, charts);
    else if (auto stored = readGenreClimate(genre); stored.valid)
        climate = stored;
    if (auto learned = learnedprofile::readLearnedGenreProfile(normaliseGenreId(genre)); learned.valid)
        climate = learned;
    return climate;
}

// Each empty locked text falls back to the current one on its own, so a prompt locked without an
// emotion takes whatever emotion is current now. The reference handed back is the locked label,
// not refRaw.
GenerateArguments lockedArguments(const TakeRequest& lock, const CurrentTexts& current, int songBpm)
{
    GenerateArguments arguments;
    arguments.genre = lock.genre.isNotEmpty() ? lock.genre : current.genre;
    arguments.emotion = lock.emotion.isNotEmpty() ? lock.emotion : current.emotion;
    arguments.reference = lock.reference.isNotEmpty() ? lock.reference : current.reference;
    arguments.seed = lock.seed;
    arguments.keepComposedTempo = false;
    arguments.requestedBpm = songBpm;
    arguments.learn = false;
    return arguments;
}
} // namespace

GenerationOutcome generateSong(const GenerationRequest& request, GenerationStores& stores)
{
    const auto& arguments = request.arguments;
    auto& studio = stores.studio;
    auto& lock = studio.composition.takeRequest;

    auto genre = normaliseGenreName(arguments.genre, arguments.reference);
    auto emotion = arguments.emotion;
    fillFromUserTaste(stores.userPrefs, genre, emotion);

    const auto reference = resolveReference(arguments.reference, false, studio.charts);
    const auto label = reference.display.isNotEmpty() ? reference.display : arguments.reference;

    const uint32_t seed = generationSeed(arguments.seed, request.variationBefore);
    lockPrompt(lock, genre, emotion, label, arguments.reference, reference, seed);

    const auto climate = generationClimate(genre, request.studyCharts, studio.charts);
    ensureGenreFolder(genre);
    studio.drumKits.reloadKits();

    const auto taste = deriveUserTaste(stores.userPrefs);
    const auto plan = planOffline(genre, emotion, label, climate, seed, taste);
    auto loop = composeArrangement(genre, emotion, label, static_cast<int>(seed), climate, plan, taste, studio);

    TempoInputs tempoInputs;
    tempoInputs.composedBpm = loop.bpm;
    tempoInputs.composedHasMatchedReference = loop.matchedReference.isNotEmpty();
    tempoInputs.requestedBpm = arguments.requestedBpm;
    tempoInputs.keepComposedTempo = arguments.keepComposedTempo;
    tempoInputs.bpmParameter = request.bpmParameter;
    tempoInputs.taste = taste;
    tempoInputs.referenceLabel = label;
    const int tempo = chooseSongTempo(tempoInputs);
    // Must be set before loop is moved into makeLoopPlayable, so that the playable song and
    // everything read from it afterwards carry the chosen tempo.
    loop.bpm = tempo;
    loop.matchedReference = chooseMatchedReference(loop.matchedReference, arguments.requestedBpm, label, reference);

    auto song = makeLoopPlayable(std::move(loop), stores.partFx, studio.drumKits).song;
    genreStemFxDefaults(stores.stemFx, genre, emotion, song);

    // The taste used above was derived before this point, so what is learned here can first count
    // in the next generation.
    if (arguments.learn)
        learnUserPrefs(stores.userPrefs, genre, emotion, arguments.reference, song, plan.energy, plan.darkness,
                       plan.density, plan.swing, plan.leap, stores.userPrefsFile);

    lock.lastSeed = static_cast<uint32_t>(song.seed);
    // An id set while composing is kept; otherwise one is made from the prompt, the seed and the
    // listening switches.
    if (lock.lastTakeId.isEmpty())
        lock.lastTakeId = makeTakeId(genre, emotion, label, seed, studio.composition.listening.listenSlotB,
                                     studio.composition.listening.hipHopPhaseA);

    GenerationOutcome outcome;
    outcome.genre = genre;
    outcome.emotion = emotion;
    outcome.tempo = tempo;
    outcome.seed = seed;
    outcome.reference = reference;
    outcome.status = generationStatusLine(songSummaryLine(song, request.projectName), reference);
    // The label looks at the caller's seed, not the settled one: a request with 0 gets
    // kGenerateTakeLabel although a seed was chosen. An A/B rerun passes its nonzero locked seed
    // and so gets kGenerateWithSeedTakeLabel.
    outcome.take = makeTakeSnapshot(song, request.effectRack, genre, emotion, arguments.reference, {},
                                    arguments.seed != 0 ? kGenerateWithSeedTakeLabel : kGenerateTakeLabel);
    // Moved last, because the status line and the take above still read the song.
    outcome.song = std::move(song);
    return outcome;
}

bool hasListenAbLock(const TakeRequest& lock)
{
    // Seed 0 is refused because, passed back as an argument, it would mean "choose one" instead of
    // repeating the locked song.
    return lock.locked && lock.seed != 0;
}

std::optional<GenerateArguments> listenAbArguments(CompositionRecords& records, bool variantB,
                                                   const CurrentTexts& current, int songBpm)
{
    if (!hasListenAbLock(records.takeRequest))
        return std::nullopt;
    records.listening.performanceEngineMode = variantB ? kPerformersAlways : kPerformersLegacy;
    records.listening.listenSlotB = variantB;
    records.listening.newEngineEnabled = true;
    return lockedArguments(records.takeRequest, current, songBpm);
}

std::optional<GenerateArguments> listenAbPhaseAArguments(CompositionRecords& records, bool phaseA,
                                                         const CurrentTexts& current, int songBpm)
{
    if (!hasListenAbLock(records.takeRequest))
        return std::nullopt;
    // The slot and the performer mode are left as the last slot choice set them.
    records.listening.hipHopPhaseA = phaseA;
    records.listening.newEngineEnabled = true;
    return lockedArguments(records.takeRequest, current, songBpm);
}

bool acceptsMelodyInstrument(const Arrangement& song, int part, const juce::String& signature, bool neuralTakeActive,
                             bool neuralJobRunning)
{
    // The flags come first, so the notes signature is computed only when nothing else already
    // refuses the sound.
    return !neuralTakeActive && !neuralJobRunning && signature.isNotEmpty() && notesSignature(song, part) == signature;
}
