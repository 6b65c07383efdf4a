/*
 * Exercises the processor's state and background work without rendering audio: song summaries,
 * start-up, tempo, the learning run, reference import, online tempo lookup and the ad sync.
 * Building a processor already posts pool work, so tests drain the pool before they check what
 * that work produced. Preferences, reference folders and the drum kit library outlive a single
 * processor, which is why tests that write such files also delete them. Web tests set up a
 * loopback server and its routes before the processor exists, then pump the message loop, because
 * callbacks arrive through it.
 */
#include "processor/veltor-tromz-processor.h"

#include "processor/processor-test-support.h"

#include "common/paths.h"
#include "composer/studio-context.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"
#include "processor/reference-import.h"
#include "processor/song-summary.h"
#include "sounds/kit-styles.h"
#include "style/user-prefs.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

using processortest::drainPool;
using processortest::bpmParameterOf;
using processortest::pumpUntil;

#include <chrono>

#include <unistd.h>

namespace
{



// Makes a file of exactly the given length with no real audio in it, which is enough where only
// name, size and time are tested. An existing file is emptied first. The file is returned so that
// a caller can go on to set its time.
juce::File writeBytes(const juce::File& file, juce::int64 size)
{
    // The stream does not create missing folders, so the parent has to exist before it opens.
    file.getParentDirectory().createDirectory();
    {
        // A JUCE output stream opens an existing file at its end, so going back to 0 and
        // truncating drops the old content. The block closes the stream before the length is set
        // through the path.
        juce::FileOutputStream out(file);
        out.setPosition(0);
        out.truncate();
    }
    // A sparse file: the large sizes cost no disk.
    EXPECT_EQ(::truncate(file.getFullPathName().toRawUTF8(), static_cast<off_t>(size)), 0);
    return file;
}
} // namespace

TEST(SongSummary, readsFamilyKeyTempoBarsAndProject)
{
    Arrangement song;
    song.family = "trap";
    song.rootNote = 5;
    song.isMinor = true;
    song.bpm = 140;
    song.bars = 32;
    // An empty project name drops the last column together with its separator.
    EXPECT_EQ(songSummaryLine(song, {}), "trap  |  F minor  |  140 BPM  |  32 bars");
    EXPECT_EQ(songSummaryLine(song, "Night Drive"), "trap  |  F minor  |  140 BPM  |  32 bars  |  Night Drive");

    // Roots wrap into one octave in both directions: 13 - 12 = 1 is C#, -1 + 12 = 11 is B and -14
    // + 24 = 10 is Bb. A bare % would leave the negative ones negative. The spelling is fixed per
    // note, with a sharp for 1 but flats for 3 and 10.
    const std::pair<int, const char*> roots[] { { 0, "C" }, { 13, "C#" }, { -1, "B" }, { 3, "Eb" }, { -14, "Bb" } };
    for (const auto& [root, name] : roots)
        EXPECT_EQ(rootNoteName(root), name) << root;
}

TEST(SongSummary, favouriteWordIsTheFirstOfTheHighestCounts)
{
    // At 3 against 3 the earlier entry wins, while a strictly higher count wins from a later
    // place.
    EXPECT_EQ(mostCountedWord({ { "drill", 3 }, { "trap", 3 } }), "drill");
    EXPECT_EQ(mostCountedWord({ { "drill", 2 }, { "trap", 3 } }), "trap");
    EXPECT_EQ(mostCountedWord({}), "");
}

TEST(VeltorTromzProcessorCore, firstStartComposesTrapWithNoTakesAndShowsItsTempo)
{
    // Stored genre counts would override the default genre, so none may be left from an earlier
    // run.
    userPrefsPath().deleteFile();
    VeltorTromzProcessor processor;
    EXPECT_EQ(processor.genre, "trap");
    EXPECT_EQ(processor.emotion, "dark, confident");
    EXPECT_TRUE(processor.reference.isEmpty());
    EXPECT_TRUE(processor.takes.empty());
    EXPECT_EQ(processor.currentTake, -1);
    // Checked before the pool is drained: the first song has to be complete when the constructor
    // returns.
    EXPECT_TRUE(processor.songReady);
    EXPECT_GT(processor.song.bars, 0);
    EXPECT_EQ(processor.statusText, processor.songSummaryLine());
    EXPECT_TRUE(processor.statusText.startsWith(processor.song.family + "  |  "));
    EXPECT_EQ(bpmParameterOf(processor), processor.song.bpm);
    EXPECT_EQ(processor.getName(), "VELTOR Tromz");
    EXPECT_EQ(processor.getProgramName(3), "Default");
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 0.4);
    EXPECT_TRUE(processor.producesMidi());
    drainPool(processor);
}

TEST(VeltorTromzProcessorCore, storedTasteChoosesTheFirstOfTheFavouriteGenres)
{
    UserPrefs prefs;
    // The tie goes to drill, which also differs from the default trap, so the result can only come
    // from the stored counts.
    prefs.genres = { { "drill", 3 }, { "trap", 3 } };
    prefs.samples = 1;
    ASSERT_TRUE(saveUserPrefs(prefs));
    {
        VeltorTromzProcessor processor;
        EXPECT_EQ(processor.genre, "drill");
        EXPECT_EQ(processor.emotion, "dark, confident");
        drainPool(processor);
    }
    // Left in place, the file would choose the genre for processors built by later tests.
    userPrefsPath().deleteFile();
}

TEST(VeltorTromzProcessorCore, theStartsPoolWorkMakesTheGenreFoldersAndDecodesTheKitsTheSongDidNotNeed)
{
    VeltorTromzProcessor processor;
    drainPool(processor);
    for (const auto& genre : GenreTable)
        EXPECT_TRUE(genreFolder(genre.id).getChildFile(kGenreJsonFileName).existsAsFile()) << genre.id;
    auto& kits = StudioContext::processWide().drumKits;
    // The kit library belongs to the whole process, so its containers are read under its own lock.
    const juce::ScopedLock guard(kits.lock);
    EXPECT_TRUE(kits.pendingBuiltInKits.empty());
    // A lower bound of ten samples per style in total, so richer kits still pass.
    EXPECT_GE(kits.builtInSamples.size(), kitStyles().size() * 10);
    EXPECT_EQ(kits.sig, kitFolderSignature()) << "the library knows the folders the start made";
    EXPECT_TRUE(kits.songKit.samples.count("kick") == 1) << "the song kit stays";
}

TEST(VeltorTromzProcessorCore, tempoSettersClampAndKeepParameterAndSongEqual)
{
    VeltorTromzProcessor processor;
    // Each pair is the tempo asked for and the tempo kept: 250 falls to 200, 40 rises to 60 and 97
    // passes unchanged.
    for (const auto& [asked, kept] : { std::pair { 250, 200 }, { 40, 60 }, { 97, 97 } })
    {
        processor.setBpm(asked);
        EXPECT_EQ(processor.song.bpm, kept) << asked;
        EXPECT_EQ(bpmParameterOf(processor), kept) << asked;
        EXPECT_EQ(processor.statusText, processor.songSummaryLine());
    }
    processor.setSongBpm(500);
    EXPECT_EQ(processor.song.bpm, 200);
    drainPool(processor);
}

TEST(VeltorTromzProcessorCore, constructionPostsTheLearningRunAndTicksPostNoSecond)
{
    const auto downloads = paths::referencesFolder().getChildFile("trap");
    // Has to exist before the processor is built, because the constructor's run is the one that
    // imports it. Its 100 bytes are above the importer's lower size limit.
    writeBytes(downloads.getChildFile("loop.wav"), 100);
    // Declared outside the processor's scope, since the learner keeps a reference to it.
    int learnedGenres = 0;
    {
        VeltorTromzProcessor processor;
        // The constructor's own tick found the busy flag clear and posted the run.
        drainPool(processor);
        EXPECT_TRUE(paths::learningFolder().getChildFile("trap/loop.wav").existsAsFile());
        EXPECT_TRUE(downloads.getChildFile("loop.wav").existsAsFile());

        // Installed after the first run has drained, so only runs posted from here on are counted.
        processor.setReferenceLearner([&learnedGenres](const juce::File&, const juce::String&, juce::int64) {
            ++learnedGenres;
            return juce::String();
        });
        // Set by hand to look like a run in progress; the tick must then post nothing.
        processor.lookupState->learningBusy = true;
        processor.timerCallback();
        drainPool(processor);
        EXPECT_EQ(learnedGenres, 0);

        processor.lookupState->learningBusy = false;
        // The flag is clear again, so only the switched-off chart study can hold the run back now.
        processor.studyCharts = false;
        processor.timerCallback();
        drainPool(processor);
        EXPECT_EQ(learnedGenres, 0);

        processor.studyCharts = true;
        // With both conditions met, one tick gives one run of 22 learner calls. The run must also
        // clear the busy flag when it ends, or no later tick could start another.
        processor.timerCallback();
        drainPool(processor);
        EXPECT_EQ(learnedGenres, 22);
        EXPECT_FALSE(processor.lookupState->learningBusy.load());
    }
    paths::referencesFolder().deleteRecursively();
    paths::learningFolder().deleteRecursively();
}

TEST(ReferenceImport, sizeLimitsBoundWhatIsCopied)
{
    const auto source = sandbox::freshFolder("import-sizes");
    const auto destination = sandbox::freshFolder("import-sizes-learned");
    // Both limits are inclusive: 44 bytes and the largest size are copied, one byte less or one
    // byte more is not.
    const std::pair<juce::int64, bool> cases[] {
        { 43, false }, { 44, true }, { kLargestReferenceBytes, true }, { kLargestReferenceBytes + 1, false }
    };
    for (const auto& [size, copied] : cases)
        writeBytes(source.getChildFile("take-" + juce::String(size) + ".WAV"), size);
    // Its size lies within the limits, so only the extension can keep it out. The upper-case .WAV
    // names above show that the extension's case does not matter.
    writeBytes(source.getChildFile("notes.aiff"), 1000);

    EXPECT_EQ(importReferenceWavs(source, destination), 2);
    for (const auto& [size, copied] : cases)
    {
        EXPECT_EQ(destination.getChildFile("take-" + juce::String(size) + ".WAV").existsAsFile(), copied) << size;
        EXPECT_TRUE(source.getChildFile("take-" + juce::String(size) + ".WAV").existsAsFile()) << size;
    }
    EXPECT_FALSE(destination.getChildFile("notes.aiff").exists());
}

TEST(ReferenceImport, onlyTheNewestThirtyTwoAreConsideredAndKnownNamesAreNotCopiedAgain)
{
    const auto source = sandbox::freshFolder("import-budget");
    const auto destination = sandbox::freshFolder("import-budget-learned");
    // Starting two days back keeps all 40 times in the past, and steps of a minute keep their
    // order clear on file systems with coarse timestamps.
    const auto base = juce::Time::getCurrentTime() - juce::RelativeTime::days(2);
    for (int index = 0; index < 40; ++index)
    {
        auto file = writeBytes(source.getChildFile("ref" + juce::String(index).paddedLeft('0', 2) + ".wav"), 100);
        file.setLastModificationTime(base + juce::RelativeTime::minutes(index));
    }
    // The 32 newest are ref08 to ref39; ref00 to ref07 fall outside the budget.
    EXPECT_EQ(importReferenceWavs(source, destination), 32);
    for (int index = 0; index < 40; ++index)
        EXPECT_EQ(destination.getChildFile("ref" + juce::String(index).paddedLeft('0', 2) + ".wav").existsAsFile(),
                  index >= 8)
            << index;

    // A second run finds all 32 newest imported and still never reaches the 8 older ones.
    writeBytes(source.getChildFile("ref39.wav"), 500);
    // Writing the file gave it a new time, so it is set back to minute 39. The source now has 500
    // bytes and the copy stays at 100: a known name is skipped even when its content has changed.
    source.getChildFile("ref39.wav").setLastModificationTime(base + juce::RelativeTime::minutes(39));
    EXPECT_EQ(importReferenceWavs(source, destination), 0);
    EXPECT_EQ(destination.getChildFile("ref39.wav").getSize(), 100);
    EXPECT_FALSE(destination.getChildFile("ref00.wav").exists());
}

TEST(ReferenceImport, genreIdsThatAreNotOneFolderNameAreRefused)
{
    for (const char* id : { "trap", "hiphop" })
        EXPECT_TRUE(isPlainGenreFolderName(id)) << id;
    // The id is used as a single folder name, so empty names, parent steps and both kinds of slash
    // are refused. A dot is refused anywhere, even in lo.fi.
    for (const char* id : { "", "..", "a/b", "a\\b", "lo.fi" })
        EXPECT_FALSE(isPlainGenreFolderName(id)) << id;
}

TEST(SongTempoLookupOnline, shortTextsNeverCallBackAndOnlyTheNewestLookupIsDelivered)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", loopback::ok("<span>>BPM</span> 123"));

    VeltorTromzProcessor processor;
    drainPool(processor);
    int calls = 0;
    // Length counts after trimming: the padded text has six characters but only two remain, too
    // few for a lookup.
    for (const char* text : { "ab", "  ab  ", "" })
        processor.lookupSongBpmOnline(text, [&calls](int, juce::String) { ++calls; });

    int firstCalls = 0;
    // Starts at -1 so that any delivered tempo ends the wait below, even a 0, which would then
    // fail the check for 123.
    int secondBpm = -1;
    processor.lookupSongBpmOnline("First Unknown Tune", [&firstCalls](int, juce::String) { ++firstCalls; });
    processor.lookupSongBpmOnline("Second Unknown Tune", [&secondBpm](int bpm, juce::String) { secondBpm = bpm; });
    ASSERT_TRUE(pumpUntil([&] { return secondBpm >= 0; }));
    drainPool(processor);
    // Gives a late callback from the first lookup time to run, so that its count of zero means
    // dropped and not just undelivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(secondBpm, 123);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(calls, 0);
}

TEST(SongTempoLookupOnline, aLookupPendingAtShutdownIsNeverDelivered)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    server.route("POST", "/searches", loopback::ok("<span>>BPM</span> 99"));

    int calls = 0;
    {
        VeltorTromzProcessor processor;
        drainPool(processor);
        processor.lookupSongBpmOnline("Pending Unknown Tune", [&calls](int, juce::String) { ++calls; });
        // The scope's end is the shutdown, and it comes only after a request has reached the
        // server.
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(60)));
    }
    // A callback still in the queue would run here, after the processor is gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(calls, 0);
}

TEST(ProcessorAdSync, startUpSyncsOnceAndLaterChecksWaitForTheHour)
{
    loopback::HttpServer server;
    // The listed path is relative to the folder of push.json, and the listed size of 3 is the
    // length of the body "png".
    server.route("GET", "/Ads/push.json",
                 loopback::ok(R"({"adsVersion":3,"updated":"2026-12-01","files":[{"path":"Pictures/a.png","size":3}]})"));
    server.route("GET", "/Ads/Pictures/a.png", loopback::ok("png"));
    // Must be in the environment before the processor is built, because start-up itself runs the
    // sync.
    const auto pushUrl = server.baseUrl() + "/Ads/push.json";
    ::setenv("VELTOR_ADS_PUSH_URL", pushUrl.c_str(), 1);
    {
        VeltorTromzProcessor processor;
        int updates = 0;
        // A change adds 1 and no change adds 100, so a total of 1 proves a single report, and that
        // it was a change.
        processor.onAdsUpdated = [&updates](bool changed) { updates += changed ? 1 : 100; };
        drainPool(processor);
        ASSERT_TRUE(pumpUntil([&] { return !processor.adSyncRunning.load(); }));
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(server.requestsTo("/Ads/push.json").size(), 1u);
        EXPECT_GT(processor.lastAdSyncMs, 0);

        // Repeated checks right after a sync send no request, so the server's count stays at 1.
        for (int tick = 0; tick < 10; ++tick)
            processor.ensureAdsSync(false);
        drainPool(processor);
        EXPECT_FALSE(processor.adSyncRunning.load());
        EXPECT_EQ(server.requestsTo("/Ads/push.json").size(), 1u);
    }
    ::setenv("VELTOR_ADS_PUSH_URL", sandbox::kClosedLoopbackUrl, 1);
    juce::File(paths::studioDocumentsFolder().getChildFile("Ads")).deleteRecursively();
}
