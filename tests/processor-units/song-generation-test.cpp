/*
 * These tests run whole song generations against throwaway stores and check both what comes back
 * and what is left behind. A generation returns an outcome holding the song and its take, and it
 * also writes to the studio's context, effect banks and preferences, so later calls depend on
 * earlier ones. The A/B tests rely on that order: generating records a lock with the prompt and
 * seed, and the listening functions turn that lock into arguments for a repeat. The last test
 * builds a song by hand and checks when a melody instrument is accepted for it.
 */
#include "processor/song-generation.h"

#include "composer/song-text.h"
#include "composer/studio-context.h"
#include "genres/genre-vocabulary.h"
#include "song/notes-signature.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// One studio with its own stores per test, as the processor holds them.
struct Studio
{
    StudioContext context;
    UserPrefs prefs;
    // The banks are held by pointer and dereferenced to build stores, so both must be declared
    // before stores: members are initialised in declaration order.
    std::unique_ptr<LayerFxBank> partFx = std::make_unique<LayerFxBank>();
    std::unique_ptr<StemFxBank> stemFx = std::make_unique<StemFxBank>();
    // The folder is fresh and the file itself is not created here, which lets the learning test
    // tell whether a generation wrote it.
    juce::File prefsFile = sandbox::freshFolder("prefs").getChildFile("user_prefs.xml");
    GenerationStores stores { context, prefs, *partFx, *stemFx, prefsFile };

    // The tests read results back through context, prefs, stemFx and prefsFile after this call, so
    // stores has to refer to those same members.
    GenerationOutcome generate(GenerateArguments arguments, float bpmParameter = 140.0f)
    {
        GenerationRequest request;
        request.arguments = std::move(arguments);
        request.bpmParameter = bpmParameter;
        request.studyCharts = false;
        return generateSong(request, stores);
    }
};

// A seed of 0 asks for one to be chosen, and a requestedBpm of 0 counts as outside the tempo
// range, so the default leaves the tempo to the generator.
GenerateArguments argumentsFor(const juce::String& genre, uint32_t seed, int requestedBpm = 0)
{
    GenerateArguments arguments;
    arguments.genre = genre;
    arguments.emotion = "dark";
    arguments.seed = seed;
    arguments.requestedBpm = requestedBpm;
    return arguments;
}
} // namespace

TEST(SongGeneration, everyGenreGivesAPlayableSongThatKeepsTheSongModelsRules)
{
    // One studio serves the whole genre table, so every genre after the first is generated on top
    // of the stores left by the one before.
    Studio studio;
    for (const auto& genre : GenreTable)
    {
        SCOPED_TRACE(genre.id);
        const auto outcome = studio.generate(argumentsFor(genre.id, 7));
        EXPECT_EQ(songtext::invariantFault(outcome.song), "");
        EXPECT_TRUE(outcome.song.fullSong);
        // The tempo is held in three places, the outcome, the song and the take, and they must
        // agree whatever the genre chose.
        EXPECT_EQ(outcome.song.bpm, outcome.tempo);
        EXPECT_GE(outcome.tempo, 60);
        EXPECT_LE(outcome.tempo, 200);
        EXPECT_EQ(outcome.take.label, "Generate (seed)");
        EXPECT_EQ(outcome.take.bpm, outcome.tempo);
        EXPECT_EQ(outcome.take.genre, outcome.genre);
        EXPECT_TRUE(outcome.take.arrangement.hasType("Arrangement"));
        EXPECT_TRUE(outcome.status.startsWith(outcome.song.family + "  |  "));
        EXPECT_TRUE(studio.stemFx->hasPendingParams());
    }
}

TEST(SongGeneration, withoutASeedOneIsChosenAndTheTakeIsCalledGenerate)
{
    Studio studio;
    const auto outcome = studio.generate(argumentsFor("trap", 0));
    EXPECT_NE(outcome.seed, 0u);
    EXPECT_EQ(outcome.take.label, "Generate");

    // The generation itself fills this lock, which the A/B functions later read. Its seed is the
    // one the outcome reports, while lastSeed follows the seed stored in the song.
    const auto& lock = studio.context.composition.takeRequest;
    EXPECT_TRUE(hasListenAbLock(lock));
    EXPECT_EQ(lock.seed, outcome.seed);
    EXPECT_EQ(lock.genre, "trap");
    EXPECT_EQ(lock.lastSeed, static_cast<uint32_t>(outcome.song.seed));
    EXPECT_TRUE(lock.lastTakeId.isNotEmpty());
}

TEST(SongGeneration, hipHopIsComposedAsTrap)
{
    Studio studio;
    // Padding and capitals do not stop the match. The replacement is spelled "Trap", whereas a
    // plain "trap" request stays in lower case in the lock, so code comparing genres by case sees
    // two different values.
    const auto outcome = studio.generate(argumentsFor(" HIP HOP ", 3));
    EXPECT_EQ(outcome.genre, "Trap");
    EXPECT_EQ(studio.context.composition.takeRequest.genre, "Trap");
}

TEST(SongGeneration, aTempoOutsideTheRangeTakesTheBpmParameter)
{
    // 250 is too high and 0 means nothing was asked for; both must end at the parameter's 133 and
    // not at a nearest limit.
    for (const int requested : { 250, 0 })
    {
        SCOPED_TRACE(requested);
        Studio studio;
        const auto outcome = studio.generate(argumentsFor("house", 11, requested), 133.0f);
        // This is checked first so that the tempo below can be put down to the parameter and not
        // to a matched reference.
        ASSERT_TRUE(outcome.song.matchedReference.isEmpty());
        EXPECT_EQ(outcome.tempo, 133);
        EXPECT_EQ(outcome.song.bpm, 133);
    }
}

TEST(SongGeneration, anExplicitTempoStoresTheTrimmedReferenceAsTheMatch)
{
    Studio studio;
    // 90 lies within the range, so it wins over the 140 that generate passes as the default
    // parameter.
    auto arguments = argumentsFor("trap", 5, 90);
    arguments.reference = "   zqx vlorp   ";
    const auto outcome = studio.generate(arguments);
    EXPECT_EQ(outcome.tempo, 90);
    EXPECT_EQ(outcome.song.matchedReference, "zqx vlorp");
    // The take keeps the reference exactly as typed, spaces included; the trimming applies to the
    // song's copy.
    EXPECT_EQ(outcome.take.reference, "   zqx vlorp   ");
}

TEST(SongGeneration, learningCountsTheSongInThePreferencesFile)
{
    Studio studio;
    auto arguments = argumentsFor("drill", 9);
    // With learn left off, a generation must neither raise the count nor create the file.
    studio.generate(arguments);
    EXPECT_EQ(studio.prefs.samples, 0);
    EXPECT_FALSE(studio.prefsFile.existsAsFile());

    arguments.learn = true;
    studio.generate(arguments);
    EXPECT_EQ(studio.prefs.samples, 1);
    // Loading the file again proves that the count reached the disk and not just the object in
    // memory.
    EXPECT_EQ(loadUserPrefs(studio.prefsFile).samples, 1);
}

TEST(SongGeneration, anEmptyGenreTakesTheLearnedFavourite)
{
    Studio studio;
    // Two samples, both counted for house and happy, make these the clear favourites. The
    // arguments below name neither, and the fixed seed keeps the run repeatable.
    studio.prefs.samples = 2;
    studio.prefs.genres["house"] = 2;
    studio.prefs.emotions["happy"] = 2;
    GenerateArguments arguments;
    arguments.seed = 4;
    const auto outcome = studio.generate(arguments);
    EXPECT_EQ(outcome.genre, "house");
    EXPECT_EQ(outcome.emotion, "happy");
}

TEST(ListenAb, beforeAnyGenerationNothingIsRegeneratedOrSwitched)
{
    CompositionRecords records;
    // This is a copy, so the comparisons below would show any change the refused calls made to the
    // listening settings.
    const auto before = records.listening;
    // Without a lock the functions have to refuse before they touch the mode: the call returns no
    // arguments, and the caller has nothing to generate from.
    EXPECT_FALSE(listenAbArguments(records, true, { "trap", "dark", "" }, 140).has_value());
    EXPECT_FALSE(listenAbPhaseAArguments(records, false, { "trap", "dark", "" }, 140).has_value());
    EXPECT_EQ(records.listening.performanceEngineMode, before.performanceEngineMode);
    EXPECT_EQ(records.listening.newEngineEnabled, before.newEngineEnabled);
    EXPECT_EQ(records.listening.hipHopPhaseA, before.hipHopPhaseA);
    EXPECT_STREQ(kListenAbRefusal, "DEV A/B: generate once first to lock seed/prompt.");
    EXPECT_STREQ(kListenAbPhaseARefusal, "DEV Phase A A/B: generate once first to lock seed/prompt.");
}

TEST(ListenAb, aLockedPromptIsComposedAgainWithItsSeedAtTheSongsTempo)
{
    Studio studio;
    const auto first = studio.generate(argumentsFor("drill", 77));
    // A reference and not a copy, so the mode switches below act on the same records that the
    // studio's next generation uses.
    auto& records = studio.context.composition;

    // One call does two things: it switches the listening mode and returns the arguments. The lock
    // holds drill and dark, so they win over the typed trap and calm.
    const auto slotB = listenAbArguments(records, true, { "trap", "calm", "typed" }, first.tempo);
    ASSERT_TRUE(slotB.has_value());
    EXPECT_EQ(records.listening.performanceEngineMode, 2);
    EXPECT_TRUE(records.listening.listenSlotB);
    EXPECT_TRUE(records.listening.newEngineEnabled);
    EXPECT_EQ(slotB->genre, "drill");
    EXPECT_EQ(slotB->emotion, "dark");
    EXPECT_EQ(slotB->reference, "typed"); // nothing was locked for it
    EXPECT_EQ(slotB->seed, 77u);
    EXPECT_EQ(slotB->requestedBpm, first.tempo);
    EXPECT_FALSE(slotB->keepComposedTempo);
    EXPECT_FALSE(slotB->learn);

    // Nothing is typed here, so the prompt has to come from the lock. Slot A moves the mode from 2
    // back to 1.
    const auto slotA = listenAbArguments(records, false, {}, first.tempo);
    ASSERT_TRUE(slotA.has_value());
    EXPECT_EQ(records.listening.performanceEngineMode, 1);
    EXPECT_FALSE(records.listening.listenSlotB);

    ASSERT_TRUE(listenAbPhaseAArguments(records, false, {}, first.tempo).has_value());
    EXPECT_FALSE(records.listening.hipHopPhaseA);
    EXPECT_EQ(records.listening.performanceEngineMode, 1);

    // The same prompt and seed give the same notes again.
    GenerateArguments again = *slotA;
    // The arguments from slot A carry the locked seed, so 77 must come back unchanged instead of a
    // newly chosen seed.
    const auto second = studio.generate(again);
    EXPECT_EQ(second.seed, 77u);
    EXPECT_EQ(second.tempo, first.tempo);
}

TEST(MelodyInstrument, onlyTheSongItWasMadeForTakesIt)
{
    Arrangement song;
    addPart(song, TrackId::Melody, "Lead", "lead", 0.8f);
    addNote(song, TrackId::Melody, 0, 0, 480, 60, 100, -1.0f);
    // The signature is taken while the part holds a single note, and it stands for exactly that
    // state of the part.
    const auto signature = notesSignature(song, 0);
    ASSERT_TRUE(signature.isNotEmpty());
    EXPECT_TRUE(acceptsMelodyInstrument(song, 0, signature, false, false));
    // Either flag is enough to refuse, even though the signature still matches.
    EXPECT_FALSE(acceptsMelodyInstrument(song, 0, signature, true, false));
    EXPECT_FALSE(acceptsMelodyInstrument(song, 0, signature, false, true));
    EXPECT_FALSE(acceptsMelodyInstrument(song, 0, {}, false, false));
    // One part was added, so index 1 names no part and must be refused without being read.
    EXPECT_FALSE(acceptsMelodyInstrument(song, 1, signature, false, false));

    // A second note changes the part, so the signature taken earlier no longer fits and an
    // instrument made for the old notes is turned away.
    addNote(song, TrackId::Melody, 0, 960, 480, 62, 100, -1.0f);
    EXPECT_FALSE(acceptsMelodyInstrument(song, 0, signature, false, false));
}
