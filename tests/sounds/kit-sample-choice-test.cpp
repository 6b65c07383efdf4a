/*
 * Checks how a drum sample is chosen for a role, from the single seeded pick up to the complete
 * kit of a song. User samples come from library.index, keyed "genre|role", and built-in ones from
 * library.builtInSamples, keyed "kit|role"; the tests fill both maps by hand. The lower-level
 * tests fix scoring, ordering and fallbacks, and the song tests then use those same functions to
 * work out what chooseSongKit must store in library.songKit. Files are written to disk only where
 * a song's kit has to load them.
 */
#include "sounds/kit-sample-choice.h"

#include "sounds/drum-classification.h"
#include "support/sandbox.h"
#include "wav-fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace
{
// A library that counts as loaded without reading anything from disk, so each test decides
// exactly what it holds.
struct PreparedLibrary
{
    // Must stay declared before library, because members are constructed in declaration order and
    // library receives it.
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    PreparedLibrary() { library.loaded = true; }
};

// The name is the sample's marker: tests store each sample under its key and give it that key as
// name, so a pick shows which entry it came from.
LoadedSample fakeSample(const juce::String& name)
{
    LoadedSample sample;
    sample.audio = std::make_shared<juce::AudioBuffer<float>>(1, 8);
    sample.name = name;
    return sample;
}

// Gathers the different paths that 400 consecutive seeds lead to, which shows what is left in the
// candidate list after trimming.
std::set<juce::String> picksOverSeeds(DrumKitLibrary& library, const char* genre, const char* role)
{
    std::set<juce::String> picks;
    for (int seed = 0; seed < 400; ++seed)
        picks.insert(pickKitSamplePath(genre, role, seed, library));
    return picks;
}
} // namespace

TEST(SeededKitPick, followsTheLinearCongruentialFormula)
{
    // hash("kick") = ((107 * 31 + 105) * 31 + 99) * 31 + 107 in 32 bits.
    const uint32_t hash = ((107u * 31u + 105u) * 31u + 99u) * 31u + 107u;
    for (int seed : {0, 1, 77, -5, 123456789})
        for (int count : {1, 3, 64})
            EXPECT_EQ(seededKitPick(seed, "kick", count),
                      static_cast<int>((static_cast<uint32_t>(seed) * 1664525u + hash + 1013904223u) % static_cast<uint32_t>(count)));
}

TEST(UserKitPick, equalScoresAreOrderedByPathWhateverTheIndexOrder)
{
    PreparedLibrary prepared;
    auto& library = prepared.library;
    library.index["pop|kick"] = {"/k/c kick.wav", "/k/a kick.wav", "/k/b kick.wav"};
    const juce::StringArray sorted{"/k/a kick.wav", "/k/b kick.wav", "/k/c kick.wav"};
    // Seed 0 picks index 2 and so "/k/c kick.wav", although that path stands first in the index.
    for (int seed = 0; seed < 20; ++seed)
        EXPECT_EQ(pickKitSamplePath("pop", "kick", seed, library), sorted[seededKitPick(seed, "kick", 3)]);
    // The same seeds must give the same paths after the reversal, otherwise a song's kit would
    // depend on the order in which files were indexed.
    std::reverse(library.index["pop|kick"].begin(), library.index["pop|kick"].end());
    for (int seed = 0; seed < 20; ++seed)
        EXPECT_EQ(pickKitSamplePath("pop", "kick", seed, library), sorted[seededKitPick(seed, "kick", 3)]);
}

TEST(UserKitPick, trimmingKeepsTheBestAndNeverEmptiesTheList)
{
    PreparedLibrary prepared;
    auto& library = prepared.library;
    // The scores are asserted first because the expected set rests on them: 52 is close enough to
    // the best score of 60 to stay in the draw, while 18 is dropped.
    ASSERT_EQ(kitStyleScore("/a/pop hard kick.wav", "kick", "pop"), 60);
    ASSERT_EQ(kitStyleScore("/b/pop kick.wav", "kick", "pop"), 52);
    ASSERT_EQ(kitStyleScore("/c/hard kick.wav", "kick", "pop"), 18);
    // Listed from worst to best, so keeping the first entries as they stand would fail.
    library.index["pop|kick"] = {"/c/hard kick.wav", "/b/pop kick.wav", "/a/pop hard kick.wav"};
    EXPECT_EQ(picksOverSeeds(library, "pop", "kick"), (std::set<juce::String>{"/a/pop hard kick.wav", "/b/pop kick.wav"}));

    // A low score does not remove the only candidate; it is still returned.
    ASSERT_LE(kitStyleScore("/x/open.wav", "hat_closed", "pop"), 5);
    library.index["pop|hat_closed"] = {"/x/open.wav"};
    EXPECT_EQ(pickKitSamplePath("pop", "hat_closed", 9, library), "/x/open.wav");

    std::vector<juce::String> many;
    // Zero-padded numbers make path order equal number order.
    for (int i = 0; i < 100; ++i)
        many.push_back(juce::String::formatted("/k/kick %03d.wav", i));
    library.index["pop|snare"] = many;
    // Only 000 to 063 may appear, so the draw is limited to the first 64 of the 100 paths.
    for (const auto& pick : picksOverSeeds(library, "pop", "snare"))
        EXPECT_LT(pick.compare("/k/kick 064.wav"), 0) << pick;
}

TEST(UserKitPick, anyGenreListStandsInAndNothingGivesTheEmptySample)
{
    PreparedLibrary prepared;
    auto& library = prepared.library;
    library.index["*|clap"] = {"/k/clap.wav"};
    // An empty list for the genre counts like a missing one, so the "*" list is used.
    library.index["drill|clap"] = {};
    EXPECT_EQ(pickKitSamplePath("drill", "clap", 1, library), "/k/clap.wav");
    EXPECT_EQ(pickKitSamplePath("drill", "rim", 1, library), "");
    // With no candidate the sample has no audio but still carries usable defaults: root note 36
    // and a range of 24 to 48, one octave to each side.
    const LoadedSample none = pickKitSample("drill", "rim", 1, library);
    EXPECT_FALSE(none.hasAudio());
    EXPECT_EQ(none.sampleRate, 44100.0);
    EXPECT_EQ(none.rootNote, 36);
    EXPECT_EQ(none.usableLow, 24);
    EXPECT_EQ(none.usableHigh, 48);
}

TEST(BuiltInKitPick, variantsPedalHatsAndFallbacks)
{
    PreparedLibrary prepared;
    auto& library = prepared.library;
    // The gaps matter as much as the entries: lofi-retro has no plain hat_closed, hat_roll exists
    // only in house-modern, and gospel-retro holds nothing.
    for (const char* key : {"trap-modern|hat_closed", "trap-modern|hat_pedal", "trap-modern|hat_open", "house-modern|hat_roll",
                            "lofi-retro|hat_pedal", "lofi-retro|hat_closed_2", "pop-modern|conga"})
        library.builtInSamples[key] = fakeSample(key);

    std::set<juce::String> closed;
    for (int seed = 0; seed < 50; ++seed)
        closed.insert(pickBuiltInKitSample(seed, "trap-modern", "hat_closed", library).name);
    // A pedal hat is a variant of the closed hat and shares its draw; the open hat below has no
    // such partner.
    EXPECT_EQ(closed, (std::set<juce::String>{"trap-modern|hat_closed", "trap-modern|hat_pedal"}));
    for (int seed = 0; seed < 50; ++seed)
        EXPECT_EQ(pickBuiltInKitSample(seed, "trap-modern", "hat_open", library).name, "trap-modern|hat_open");

    EXPECT_EQ(builtInKitSample("lofi-retro", "hat_tick", 3, library).name, "lofi-retro|hat_pedal");
    std::set<juce::String> rolls;
    for (int seed = 0; seed < 50; ++seed)
        rolls.insert(builtInKitSample("lofi-retro", "hat_roll", seed, library).name);
    // The roll falls back to the kit's own closed and pedal hats, and the numbered variant counts
    // even though the unnumbered one is absent. The hat_roll of house-modern is not reached.
    EXPECT_EQ(rolls, (std::set<juce::String>{"lofi-retro|hat_closed_2", "lofi-retro|hat_pedal"}));

    // No ride anywhere: the fallback role hat_open comes before the next kit.
    EXPECT_EQ(builtInKitSample("lofi-retro", "hat_ride", 1, library).name, "trap-modern|hat_open");
    // Fallback roles are tried within one kit before the next kit is looked at: trap-modern's
    // closed hat wins over the exact hat_roll in house-modern.
    EXPECT_EQ(builtInKitSample("gospel-retro", "hat_roll", 1, library).name, "trap-modern|hat_closed");
    EXPECT_EQ(builtInKitSample("gospel-retro", "conga", 1, library).name, "pop-modern|conga");
    EXPECT_FALSE(builtInKitSample("gospel-retro", "clave", 1, library).hasAudio());
    EXPECT_EQ(findBuiltInSample("trap-modern", "hat_pedal", library).name, "trap-modern|hat_pedal");
    // Lookup here is by exact key; "hat" is only the beginning of stored roles and matches none.
    EXPECT_FALSE(findBuiltInSample("trap-modern", "hat", library).hasAudio());
}

TEST(SongKitChoice, rolesComeFromUserKitsThenBuiltInsWithTheirOwnSeeds)
{
    const juce::File folder = sandbox::freshFolder("song-kit-user");
    const juce::File userSnare = folder.getChildFile("Snares/Snare Crack.wav");
    // The snare has to be a readable file, since a user sample is loaded from its path.
    ASSERT_TRUE(wavfixtures::write(userSnare, {}));

    PreparedLibrary prepared;
    auto& library = prepared.library;
    library.index["trap|snare"] = {userSnare.getFullPathName()};
    for (const char* key : {"drill-modern|kick", "drill-modern|kick_2", "drill-modern|kick_3", "drill-modern|clap", "drill-modern|clap_2",
                            "drill-modern|hat_closed", "drill-modern|hat_pedal"})
        library.builtInSamples[key] = fakeSample(key);

    Arrangement song;
    // Family and kit differ on purpose: "trap" selects the user list, "drill-modern" the built-in
    // samples.
    song.family = "trap";
    song.kitId = "drill-modern";
    song.seed = 987654;
    chooseSongKit(song, library);

    const SongKit& kit = library.songKit;
    EXPECT_EQ(kit.family, "trap");
    EXPECT_EQ(kit.kitId, "drill-modern");
    EXPECT_EQ(kit.seed, 987654);
    // Asserted before the lookups below, because at() throws when the role is absent.
    ASSERT_EQ(kit.samples.count("snare"), 1u);
    EXPECT_EQ(kit.samples.at("snare").path, userSnare.getFullPathName());
    // The kick's built-in seed is the song seed XOR itself: always 0.
    EXPECT_EQ(kit.samples.at("kick").name, pickBuiltInKitSample(0, "drill-modern", "kick", library).name);
    // The user snare also stands in for the clap (user-kit role fallback) before any built-in.
    EXPECT_EQ(kit.samples.at("clap").path, userSnare.getFullPathName());
    // Each role's seed is the song seed XOR the song seed plus 17 times a role number. For the
    // closed hat, 987654 ^ 987722 is 76; for the tick, with role number 6, 987654 ^ 987756 is 106.
    // Changing a role's number changes the sample that existing songs get.
    const int hatSeed = 987654 ^ (987654 + 17 * 4);
    EXPECT_EQ(kit.samples.at("hat_closed").name, pickBuiltInKitSample(hatSeed, "drill-modern", "hat_closed", library).name);
    EXPECT_EQ(kit.samples.at("hat_tick").name, builtInKitSample("drill-modern", "hat_tick", 987654 ^ (987654 + 17 * 6), library).name);
    // A role without any source gets no entry at all, so readers of the kit must check before they
    // use it.
    EXPECT_EQ(kit.samples.count("conga"), 0u);
    EXPECT_EQ(kit.samples.count("808"), 0u);
}

TEST(SongKitChoice, fxSamplePartsOpenOnlyRegularAudioFilesByTheirExactPrefix)
{
    const juce::File folder = sandbox::freshFolder("song-kit-fx");
    const juce::File riser = folder.getChildFile("FX Samples/Riser.wav");
    wavfixtures::Tone longTone;
    longTone.seconds = 4.0;
    ASSERT_TRUE(wavfixtures::write(riser, longTone));
    const juce::File pipe = folder.getChildFile("FX Samples/Pipe.wav");
    // A pipe with an audio extension shows that the name alone does not qualify a file; opening it
    // could block the caller.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::File text = folder.getChildFile("FX Samples/notes.txt");
    ASSERT_TRUE(text.replaceWithText("hello"));

    PreparedLibrary prepared;
    Arrangement song;
    auto& fxParts = song.parts(TrackId::FxSamples);
    // Of these five ids only the first may be loaded. The others fail on the prefix's case, the
    // file type, the extension and the relative path, in that order.
    for (const juce::String& id : {"fxsample:" + riser.getFullPathName(), "FXSAMPLE:" + riser.getFullPathName(),
                                   "fxsample:" + pipe.getFullPathName(), "fxsample:" + text.getFullPathName(), juce::String("fxsample:relative.wav")})
    {
        PatternPart part;
        part.instId = id;
        fxParts.push_back(part);
    }
    chooseSongKit(song, prepared.library);
    const auto& samples = prepared.library.songKit.samples;
    EXPECT_EQ(samples.count("fxsample:" + riser.getFullPathName()), 1u);
    EXPECT_EQ(samples.count("FXSAMPLE:" + riser.getFullPathName()), 0u);
    EXPECT_EQ(samples.count("fxsample:" + pipe.getFullPathName()), 0u);
    EXPECT_EQ(samples.count("fxsample:" + text.getFullPathName()), 0u);
    // Only an absolute path after the prefix yields a file; a relative one gives the empty File.
    EXPECT_EQ(fxSampleFileFromInstrumentId("fxsample:" + riser.getFullPathName()), riser);
    EXPECT_EQ(fxSampleFileFromInstrumentId("fxsample:relative.wav"), juce::File());
}

TEST(SongKitChoice, trapEight08ComesFromCleanCandidatesNearTheSongsPitch)
{
    const juce::File folder = sandbox::freshFolder("song-kit-808");
    wavfixtures::Tone sub;
    sub.seconds = 1.0;
    sub.frequency = 55.0;
    const juce::File first = folder.getChildFile("808s/808 First.wav");
    const juce::File sameHash = folder.getChildFile("808s/808 Same Hash.wav");
    const juce::File far = folder.getChildFile("808s/808 Far.wav");
    for (const auto& file : {first, sameHash, far})
        ASSERT_TRUE(wavfixtures::write(file, sub));

    PreparedLibrary prepared;
    auto& library = prepared.library;
    // The juce::var takes over the new object and frees it through its reference count, so nothing
    // here deletes it. All measured values are alike, which leaves the path, hash and root to
    // decide.
    auto candidate = [](const juce::File& file, const char* hash, double root) {
        auto* object = new juce::DynamicObject();
        object->setProperty("path", file.getFullPathName());
        object->setProperty("hash", hash);
        object->setProperty("lowRatio", 0.8);
        object->setProperty("highRatio", 0.02);
        object->setProperty("attackSeconds", 0.01);
        object->setProperty("bodySeconds", 0.6);
        object->setProperty("root", root);
        object->setProperty("confidence", 0.9);
        object->setProperty("dcRatio", 0.01);
        return juce::var(object);
    };
    // One answer is left: the first path has no file on disk, the third repeats hash h1, and the
    // fourth has root 60, which is 21 semitones above the song's highest note.
    library.eight08Candidates = {candidate(folder.getChildFile("808s/missing.wav"), "m", 36.0), candidate(first, "h1", 36.0),
                                 candidate(sameHash, "h1", 36.0), candidate(far, "h2", 60.0)};

    Arrangement song;
    song.family = "trap";
    song.seed = 5;
    labelTracks(song);
    addPart(song, TrackId::Eight08s, "808", "808", 0.8f);
    // Puts one note in each bar, at pitches 36, 37, 38 and 39, which sets the pitch range that the
    // candidates' roots are compared with.
    for (int bar = 0; bar < 4; ++bar)
        addNote(song, TrackId::Eight08s, 0, bar * kTicksPerBar, kTicksPerQuarter, 36 + bar, 100, -1.0f);

    EXPECT_EQ(chooseTrapEight08Path(song, library), first.getFullPathName());
    chooseSongKit(song, library);
    ASSERT_EQ(library.songKit.samples.count("808"), 1u);
    EXPECT_EQ(library.songKit.samples.at("808").path, first.getFullPathName());

    // The same library is used again, so this also shows that a new choice clears the 808 left by
    // the previous song.
    song.family = "drill";
    chooseSongKit(song, library);
    EXPECT_EQ(library.songKit.samples.count("808"), 0u);
}
