/*
 * Tests how DrumKitLibrary finds, lists and loads the user's drum samples. kitRootFolders collects
 * the folders, ensureKitsLoaded lists their files under "genre|role" keys, and loadKitSample
 * decodes one file when asked and keeps it in a cache. Each test writes real audio files into its
 * own folder, points the environment variable at it and then builds the library. Direct access to
 * samples happens under the library's lock, while PlaybackReader gives the playback side a view
 * that does not wait for it.
 */
#include "sounds/drum-kit-library.h"

#include "common/paths.h"
#include "genres/genre-folders.h"
#include "sounds/kit-sample-choice.h"
#include "support/audio-bytes.h"
#include "support/sandbox.h"
#include "wav-fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{
using wavfixtures::Tone;

// Every test gets its own user kit folder through the environment, and its own library.
juce::File userKitFolder(const char* name)
{
    // The variable belongs to the whole process and is overwritten by each test, so this must run
    // before the library looks for its kits.
    const juce::File folder = sandbox::freshFolder(name);
    ::setenv("VELTOR_DRUM_KITS", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

// A key that is not in the index counts as not listed. Paths are compared as full text, so the
// file must be given by its absolute path.
bool listed(const DrumKitLibrary& library, const juce::String& key, const juce::File& file)
{
    auto found = library.index.find(key);
    if (found == library.index.end())
        return false;
    return std::find(found->second.begin(), found->second.end(), file.getFullPathName()) != found->second.end();
}

// A missing key counts as an empty list.
int listCount(const DrumKitLibrary& library, const juce::String& key)
{
    auto found = library.index.find(key);
    return found == library.index.end() ? 0 : static_cast<int>(found->second.size());
}

Tone shortTone(double seconds)
{
    Tone tone;
    tone.seconds = seconds;
    return tone;
}
} // namespace

TEST(DrumKitIndex, sizeRulesBoundTheIndexedFiles)
{
    const juce::File kits = userKitFolder("index-size");
    struct Case
    {
        const char* name;
        juce::int64 bytes;
        bool indexed;
    };
    // Both limits are inclusive: 2000 bytes at the bottom and 12 * 1024 * 1024 = 12582912 at the
    // top, each tested with a neighbour one byte outside.
    const Case cases[] = {
        {"Kick 1999.wav", 1999, false},
        {"Kick 2000.wav", 2000, true},
        {"Kick Exact.wav", 12582912, true},
        {"Kick Over.wav", 12582913, false},
    };
    for (const auto& c : cases)
    {
        const juce::File file = kits.getChildFile(c.name);
        // The tone is very short and is then padded to the wanted size, so the number of bytes
        // alone decides and not the duration.
        ASSERT_TRUE(wavfixtures::write(file, shortTone(0.01)));
        ASSERT_TRUE(wavfixtures::padTo(file, c.bytes));
    }
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    for (const auto& c : cases)
        EXPECT_EQ(listed(library, "*|kick", kits.getChildFile(c.name)), c.indexed) << c.name;
}

TEST(DrumKitIndex, durationLoopDotFileRoleAndExtensionRules)
{
    const juce::File kits = userKitFolder("index-rules");
    struct Case
    {
        const char* name;
        double seconds;
        const char* key;
        bool indexed;
    };
    // The longest allowed duration depends on the role: 0.55 s for a closed hat and 1.4 s for an
    // open one, both inclusive. A kick of 2.81 s is too long, but an 808 of 5.9 s is fine. Loops
    // and names starting with "._" are left out, the extension may be in capitals, and "fx riser"
    // has no drum role, so it is not filed under perc either.
    const Case cases[] = {
        {"Hats/Closed Exact.wav", 0.55, "*|hat_closed", true},
        {"Hats/Closed Long.wav", 0.56, "*|hat_closed", false},
        {"Hats/Open Long.wav", 1.41, "*|hat_open", false},
        {"Hats/Open Ok.wav", 1.4, "*|hat_open", true},
        {"808s/808 Long.wav", 5.9, "*|808", true},
        {"Drums/Kick Long.wav", 2.81, "*|kick", false},
        {"Loops/Kick Loop.wav", 0.2, "*|kick", false},
        {"Drums/._Kick.wav", 0.2, "*|kick", false},
        {"Drums/Snare Upper.WAV", 0.2, "*|snare", true},
        {"Drums/fx riser.wav", 0.2, "*|perc", false},
        {"Trap Kit/Kick Trap.wav", 0.2, "trap|kick", true},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(wavfixtures::write(kits.getChildFile(c.name), shortTone(c.seconds))) << c.name;

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    for (const auto& c : cases)
        EXPECT_EQ(listed(library, c.key, kits.getChildFile(c.name)), c.indexed) << c.name;
    // A path with no genre word is listed under every fallback genre as well as "*".
    EXPECT_TRUE(listed(library, "jersey|snare", kits.getChildFile("Drums/Snare Upper.WAV")));
    // The genre alone is not enough: a trap kick must not turn up among the trap snares.
    EXPECT_FALSE(listed(library, "trap|snare", kits.getChildFile("Trap Kit/Kick Trap.wav")));
    // Just "Kick Trap" remains. The long kick, the loop and the dot file were all refused.
    EXPECT_EQ(listCount(library, "*|kick"), 1);
}

TEST(DrumKitIndex, wordsAboveTheKitRootDoNotHideItsFiles)
{
    // The root itself lies below folders named after loops, melodies, MIDI and stems. Had the
    // words been searched for in the full path, every file in it would be refused.
    const juce::File kits = sandbox::freshFolder("index-root-words").getChildFile("loopmaster/Melody/MIDI Kits/Stems Pack");
    ::setenv("VELTOR_DRUM_KITS", kits.getFullPathName().toRawUTF8(), 1);
    struct Case
    {
        const char* name;
        const char* key;
        bool indexed;
    };
    // The same words do count inside the root, so three of these files are left out because of
    // their own folder.
    const Case cases[] = {
        {"Kick Plain.wav", "*|kick", true},
        {"Drums/Snare Plain.wav", "*|snare", true},
        {"Loops/Kick Inside.wav", "*|kick", false},
        {"MIDI/Kick Inside.wav", "*|kick", false},
        {"Melody/Snare Inside.wav", "*|snare", false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(wavfixtures::write(kits.getChildFile(c.name), shortTone(0.2))) << c.name;

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    for (const auto& c : cases)
        EXPECT_EQ(listed(library, c.key, kits.getChildFile(c.name)), c.indexed) << c.name;
}

TEST(DrumKitRoots, environmentListFileAndUserFoldersComeOnceInOrder)
{
    const juce::File fromEnvironment = userKitFolder("roots-env");
    const juce::File listedOne = sandbox::freshFolder("roots-listed-one");
    const juce::File listedTwo = sandbox::freshFolder("roots-listed-two");
    const juce::File listFile = userKitsListFile();
    ASSERT_TRUE(listFile.getParentDirectory().createDirectory());
    // The list holds a comment, a blank line, a path with spaces around it, the folder already
    // known from the environment, a path commented out, a relative path, a good path and one that
    // does not exist. Two new folders come out of it.
    ASSERT_TRUE(listFile.replaceWithText("# my kits\n\n   " + listedOne.getFullPathName() + "   \n" + fromEnvironment.getFullPathName()
                                         + "\n#" + listedTwo.getFullPathName() + "\nrelative/kits\n" + listedTwo.getFullPathName()
                                         + "\n/no/such/folder\n"));
    ASSERT_TRUE(userKitsFolder().createDirectory());
    const juce::File genreKits = genresFolder().getChildFile("Trap").getChildFile("Kits");
    ASSERT_TRUE(genreKits.createDirectory());

    const auto roots = kitRootFolders();
    // Five folders in order of their source: environment, list file, genre folders, the user's kit
    // folder. The environment's folder is also in the list but appears once, in its first place.
    ASSERT_EQ(roots.size(), 5);
    EXPECT_EQ(roots[0], fromEnvironment);
    EXPECT_EQ(roots[1], listedOne);
    EXPECT_EQ(roots[2], listedTwo);
    EXPECT_EQ(roots[3], genreKits);
    EXPECT_EQ(roots[4], userKitsFolder());
}

TEST(DrumKitRoots, kitFoldersBesideAndAboveTheProgramAreFoundNearestFirst)
{
    const juce::File install = sandbox::freshFolder("roots-installed");
    juce::File program = install;
    // Builds a program folder eight levels below the install folder: a/b/c/d/e/f/g/bin.
    for (const char* level : {"a", "b", "c", "d", "e", "f", "g", "bin"})
        program = program.getChildFile(level);
    ASSERT_TRUE(program.createDirectory());
    const juce::File beside = program.getChildFile("DrumKits");
    const juce::File besideSamples = program.getChildFile("Drum Samples kits");
    // The folder holding bin is g and the one above it is f, so this kit folder is f/DrumKits.
    const juce::File twoUp = program.getParentDirectory().getParentDirectory().getChildFile("DrumKits");
    const juce::File seventhAbove = install.getChildFile("a").getChildFile("DrumKits");
    // Lies one level beyond the search. Counting bin as the first folder, a is the eighth and the
    // install folder the ninth.
    const juce::File eighthAbove = install.getChildFile("Drum Samples kits");
    for (const auto& folder : {beside, besideSamples, twoUp, seventhAbove, eighthAbove})
        ASSERT_TRUE(folder.createDirectory());

    // Other tests' folders in the sandbox come first; only the ones of this install count here.
    juce::Array<juce::File> roots;
    for (const auto& root : kitRootFolders(program))
        if (root.isAChildOf(install))
            roots.add(root);
    ASSERT_EQ(roots.size(), 4);
    // Two kit folders at the same level are both used, DrumKits before "Drum Samples kits", and
    // nearer levels come before farther ones.
    EXPECT_EQ(roots[0], beside);
    EXPECT_EQ(roots[1], besideSamples);
    EXPECT_EQ(roots[2], twoUp);
    EXPECT_EQ(roots[3], seventhAbove) << "the eighth folder upward is the last one searched";
}

TEST(DrumKitLoading, levelsAreLimitedAndTuningFollowsTheRole)
{
    const juce::File kits = userKitFolder("loading-levels");
    Tone loud808 = shortTone(1.0);
    // A peak of 0.9 is above the limit, so loading has to turn the sample down to 0.78.
    loud808.peak = 0.9f;
    // 55 Hz is an A, note 33, while the file name says C1. The root of 24 expected below shows
    // that the name outranks the pitch of the sound.
    loud808.frequency = 55.0;
    const juce::File eight08 = kits.getChildFile("808s/808_C1.wav");
    ASSERT_TRUE(wavfixtures::write(eight08, loud808));
    Tone quietHat = shortTone(0.3);
    // A peak of 0.3 is under the limit and must stay as it is: levels are brought down, not
    // raised.
    quietHat.peak = 0.3f;
    quietHat.frequency = 5000.0;
    const juce::File hat = kits.getChildFile("Hats/Closed.wav");
    ASSERT_TRUE(wavfixtures::write(hat, quietHat));
    Tone tone = shortTone(0.5);
    // 440 Hz is note 69 exactly, so the measured fine tuning should be close to 0 cents.
    tone.frequency = 440.0;
    tone.channels = 2;
    const juce::File perc = kits.getChildFile("Perc/Tone.wav");
    ASSERT_TRUE(wavfixtures::write(perc, tone));

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    // The lock is held across the loads because loadKitSample reads and fills the library's sample
    // cache.
    const juce::ScopedLock guard(library.lock);
    const LoadedSample bass = library.loadKitSample(eight08.getFullPathName());
    ASSERT_TRUE(bass.hasAudio());
    EXPECT_NEAR(bass.audio->getMagnitude(0, bass.audio->getNumSamples()), 0.78f, 1e-4f);
    EXPECT_TRUE(bass.tuned);
    EXPECT_EQ(bass.rootNote, 24);
    EXPECT_EQ(bass.name, "808_C1");
    EXPECT_EQ(bass.path, eight08.getFullPathName());

    const LoadedSample hatSample = library.loadKitSample(hat.getFullPathName());
    ASSERT_TRUE(hatSample.hasAudio());
    EXPECT_NEAR(hatSample.audio->getMagnitude(0, hatSample.audio->getNumSamples()), 0.3f, 1e-3f);

    const LoadedSample percSample = library.loadKitSample(perc.getFullPathName());
    ASSERT_TRUE(percSample.hasAudio());
    EXPECT_EQ(percSample.audio->getNumChannels(), 2);
    EXPECT_TRUE(percSample.tuned);
    EXPECT_EQ(percSample.rootNote, 69);
    EXPECT_NEAR(percSample.fineTuneCents, 0.0f, 5.0f);

    // A second load of the same path returns the very same audio buffer, so it came from the cache
    // and was not decoded again.
    const LoadedSample again = library.loadKitSample(perc.getFullPathName());
    EXPECT_EQ(again.audio.get(), percSample.audio.get());
}

TEST(DrumKitLoading, lengthLimitsFxSamplesAndNonRegularFiles)
{
    const juce::File kits = userKitFolder("loading-limits");
    const juce::File longFx = kits.getChildFile("FX Samples/Riser Kick.wav");
    const juce::File longOther = kits.getChildFile("Other/Riser Kick.wav");
    // Ten seconds is too long for a drum sample. The low sample rate keeps the files small, at
    // 80000 frames.
    Tone tenSeconds = shortTone(10.0);
    tenSeconds.sampleRate = 8000.0;
    tenSeconds.frequency = 440.0;
    ASSERT_TRUE(wavfixtures::write(longFx, tenSeconds));
    ASSERT_TRUE(wavfixtures::write(longOther, tenSeconds));
    const juce::File exactHat = kits.getChildFile("Hats/Closed Exact.wav");
    const juce::File longHat = kits.getChildFile("Hats/Closed Long.wav");
    // Loading applies the same limit for closed hats as the index does, because a path can reach
    // loadKitSample without having been listed.
    ASSERT_TRUE(wavfixtures::write(exactHat, shortTone(0.55)));
    ASSERT_TRUE(wavfixtures::write(longHat, shortTone(0.56)));
    const juce::File pipe = kits.getChildFile("Drums/Kick Pipe.wav");
    ASSERT_TRUE(pipe.getParentDirectory().createDirectory());
    // Opening a pipe for reading waits until someone writes to it. The file type has to be checked
    // first, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    const juce::ScopedLock guard(library.lock);
    const LoadedSample fx = library.loadKitSample(longFx.getFullPathName());
    ASSERT_TRUE(fx.hasAudio());
    // The sample is a clear 440 Hz tone, so it is the FX folder and not a lack of pitch that
    // leaves it untuned.
    EXPECT_FALSE(fx.tuned);
    EXPECT_FALSE(library.loadKitSample(longOther.getFullPathName()).hasAudio());
    EXPECT_TRUE(library.loadKitSample(exactHat.getFullPathName()).hasAudio());
    EXPECT_FALSE(library.loadKitSample(longHat.getFullPathName()).hasAudio());
    EXPECT_FALSE(library.loadKitSample(pipe.getFullPathName()).hasAudio());
    // A relative path is refused, since what it means would depend on the folder the program was
    // started from.
    EXPECT_FALSE(library.loadKitSample("relative/kick.wav").hasAudio());
    // A refused file leaves no empty entry behind in the cache.
    EXPECT_EQ(library.sampleCache.count(longOther.getFullPathName()), 0u);
}

TEST(DrumKitLoading, damagedOrLyingHeadersNeverReachTheSamples)
{
    using namespace audiobytes;
    const juce::File kits = userKitFolder("loading-headers");
    // Lifts each file over the 2000-byte minimum, so that a refusal comes from the damaged header
    // and not from the size.
    const Chunk padding{"junk", juce::MemoryBlock(2000, true), {}};
    const Chunk monoFormat{"fmt ", wavFormat(1, 1, 44100, 16), {}};
    // 0.05 s of samples whose chunk claims 2.5 s.
    const juce::File lying = kits.getChildFile("Drums/Kick Lying.wav");
    // The claimed 220500 bytes are 110250 frames of two bytes, but 2205 are present.
    ASSERT_TRUE(writeTo(lying, wav({padding, monoFormat, {"data", pcm16Ramp(2205, 1), 220500}})));
    // An impossible sample size and no sample data at all.
    const juce::File fiveBits = kits.getChildFile("Drums/Snare Five Bits.aif");
    ASSERT_TRUE(writeTo(fiveBits, aiff({{"COMM", aiffCommon(1, 44100, 5), {}}, padding})));
    // Sample data without a format: the decoder would divide by a frame size of 0.
    const juce::File noFormat = kits.getChildFile("Drums/Clap No Format.aif");
    ASSERT_TRUE(writeTo(noFormat, aiff({padding, {"SSND", aiffSound(pcm16Ramp(1000, 1, ByteOrder::big)), {}}})));

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    // Indexing goes by the length the header claims, and 2.5 s is allowed for a kick, so the file
    // is listed. The real amount of data comes out when it is loaded.
    EXPECT_TRUE(listed(library, "*|kick", lying));
    EXPECT_FALSE(listed(library, "*|snare", fiveBits));
    EXPECT_FALSE(listed(library, "*|clap", noFormat));

    const juce::ScopedLock guard(library.lock);
    const LoadedSample kick = library.loadKitSample(lying.getFullPathName());
    ASSERT_TRUE(kick.hasAudio());
    // The length is cut to the frames that exist, so nothing is read past the end of the file.
    EXPECT_EQ(kick.audio->getNumSamples(), 2205);
    // Asked for directly, the two damaged files must fail in loading as well, not just in the
    // index.
    EXPECT_FALSE(library.loadKitSample(fiveBits.getFullPathName()).hasAudio());
    EXPECT_FALSE(library.loadKitSample(noFormat.getFullPathName()).hasAudio());
}

TEST(DrumKitReload, unchangedGenreKitFoldersKeepTheLoadAndChangesReloadIt)
{
    const juce::File kits = userKitFolder("reload-user");
    const juce::File genreKits = genresFolder().getChildFile("Trap").getChildFile("Kits");
    ASSERT_TRUE(wavfixtures::write(genreKits.getChildFile("Kick A.wav"), shortTone(0.2)));

    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    ASSERT_EQ(listCount(library, "*|kick"), 1);
    {
        // The scope ends the lock before reloadKits, which is called here without holding it. The
        // load puts Kick A into the cache, where the following checks look for it.
        const juce::ScopedLock guard(library.lock);
        ASSERT_TRUE(library.loadKitSample(genreKits.getChildFile("Kick A.wav").getFullPathName()).hasAudio());
    }
    const juce::String kickA = genreKits.getChildFile("Kick A.wav").getFullPathName();
    library.reloadKits();
    // Nothing changed on disk, so the reload keeps the library as it is, and the cached sample
    // shows that.
    EXPECT_EQ(library.sampleCache.count(kickA), 1u);

    ASSERT_TRUE(wavfixtures::write(genreKits.getChildFile("Kick B.wav"), shortTone(0.2)));
    library.reloadKits();
    // One new file empties the whole cache, even of Kick A, which did not change itself.
    EXPECT_EQ(library.sampleCache.count(kickA), 0u);
    EXPECT_EQ(listCount(library, "*|kick"), 2);
    EXPECT_TRUE(library.loaded);
}

TEST(DrumKitProfile, eight08SelectionProfileKeepsEveryEntryInFileOrder)
{
    // The returned folder is not needed. The call gives the library an empty kit folder in place
    // of the one from an earlier test.
    userKitFolder("profile-user");
    const juce::File profile = eight08SelectionProfileFile();
    ASSERT_TRUE(profile.getParentDirectory().createDirectory());
    // The second entry is a bare number and the third has no path. Neither is dropped, so a
    // position in the list stays equal to the position in the file.
    ASSERT_TRUE(profile.replaceWithText(R"({"samples": [{"path": "/a.wav", "root": 33.5}, 4, {"hash": "x"}]})"));
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    ASSERT_EQ(library.eight08Candidates.size(), 3u);
    EXPECT_EQ(library.eight08Candidates[0]["path"].toString(), "/a.wav");
    EXPECT_EQ(static_cast<int>(library.eight08Candidates[1]), 4);

    ASSERT_TRUE(profile.replaceWithText("not json"));
    library.readEight08SelectionProfile();
    // A profile that cannot be read clears the list, instead of leaving the entries of the earlier
    // one in use.
    EXPECT_TRUE(library.eight08Candidates.empty());
}

TEST(DrumKitPlaybackReader, neverWaitsWhileAnotherThreadHoldsTheLibrary)
{
    userKitFolder("reader-user");
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    LoadedSample kick;
    // One channel of 16 frames is enough, because the test compares which buffer is returned and
    // not its sound.
    kick.audio = std::make_shared<juce::AudioBuffer<float>>(1, 16);
    {
        // The samples are put in by hand, which changes the maps and so needs the lock. It is
        // released before the other thread asks for it.
        const juce::ScopedLock guard(library.lock);
        library.songKit.samples["kick"] = kick;
        library.builtInSamples["trap-modern|snare"] = kick;
    }

    // One event tells that the thread has the lock, the other tells it to let go. Without the
    // first, the reader might be built too early and find the library free.
    juce::WaitableEvent held, release;
    std::thread loader([&] {
        const juce::ScopedLock guard(library.lock);
        held.signal();
        release.wait();
    });
    held.wait();
    {
        // The reader tries for the lock once when it is built. If it does not get it, it is not
        // ready and its lookups give null, so playback skips the sound instead of stalling.
        DrumKitLibrary::PlaybackReader reader(library);
        EXPECT_FALSE(reader.isReady());
        EXPECT_EQ(reader.songKitSample("kick"), nullptr);
    }
    release.signal();
    // After the join the lock is certainly free again, so the next reader must be ready.
    loader.join();

    // A new reader is needed, as the first one belonged to the scope above and has ended.
    DrumKitLibrary::PlaybackReader reader(library);
    ASSERT_TRUE(reader.isReady());
    ASSERT_NE(reader.songKitSample("kick"), nullptr);
    EXPECT_EQ(reader.songKitSample("kick")->audio.get(), kick.audio.get());
    EXPECT_EQ(reader.songKitSample("snare"), nullptr);
    // An unknown kit still gets a snare through the fallback kits.
    ASSERT_NE(builtInKitSampleForPlayback(reader, "no-such-kit", "snare", 5), nullptr);
    // The reader looks in the cache and does not load a file that is missing from it, since
    // decoding would hold up the sound.
    EXPECT_EQ(reader.cachedSample("/not/loaded.wav"), nullptr);
}
