#include "composer/studio-context.h"
#include "engine/song-render-engine.h"
#include "genres/genre-folders.h"
#include "lock-holder.h"
#include "render-test-songs.h"
#include "sounds/drum-kit-library.h"
#include "sounds/kit-sample-choice.h"
#include "support/allocation-counter.h"
#include "support/default-song.h"
#include "support/sandbox.h"
#include "tests/sounds/wav-fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace render_test;

namespace
{
struct UserKit
{
    juce::File folder, kick, snare, hat;
};

// A producer's own kit, found through the environment: a kick, two snares and a closed hat.
UserKit userKit(const char* name)
{
    UserKit kit;
    kit.folder = sandbox::freshFolder(name);
    ::setenv("VELTOR_DRUM_KITS", kit.folder.getFullPathName().toRawUTF8(), 1);
    wavfixtures::Tone tone;
    tone.seconds = 0.3;
    kit.kick = kit.folder.getChildFile("Kicks").getChildFile("Kick 1.wav");
    kit.snare = kit.folder.getChildFile("Snares").getChildFile("Snare 1.wav");
    kit.hat = kit.folder.getChildFile("Hats").getChildFile("HH Closed.wav");
    for (const auto& file : {kit.kick, kit.snare, kit.folder.getChildFile("Snares").getChildFile("Snare 2.wav"), kit.hat})
        EXPECT_TRUE(wavfixtures::write(file, tone));
    return kit;
}

Arrangement trapSong(int seed)
{
    Arrangement song = emptySong();
    song.family = "trap";
    song.kitId = "trap-modern";
    song.seed = seed;
    return song;
}

NoteEvent drumNote(int pitch, const char* patch)
{
    return NoteEvent { 0, 120, pitch, 110, 1, -1.0f, patch, 1.0f };
}

// The voice the engine starts for a drum note on its track.
const EngineVoice& play(SongRenderEngine& engine, int track, const NoteEvent& note, const Arrangement& song)
{
    engine.triggerEvent(track, track, note, song, 110);
    const auto found = std::find_if(engine.voices.rbegin(), engine.voices.rend(),
                                    [track](const EngineVoice& voice) { return voice.active && voice.track == track; });
    return *found;
}

const EngineVoice& play(SongRenderEngine& engine, int track, int pitch, const char* patch, const Arrangement& song)
{
    return play(engine, track, drumNote(pitch, patch), song);
}

bool fromUserKit(const EngineVoice& voice, const UserKit& kit)
{
    return voice.isSample && juce::File(voice.sample.path).isAChildOf(kit.folder);
}

// The drum stems (KICK, SNARE, HATS) of the song's first two bars, from a reset engine.
std::vector<float> drumStems(SongRenderEngine& engine, const Arrangement& song)
{
    engine.reset();
    std::vector<float> samples;
    juce::AudioBuffer<float> out(2, kBlock);
    const double blockBeats = song.tempo().beatsPerSample(kRate) * kBlock;
    for (double beat = 0.0; beat < 8.0; beat += blockBeats)
    {
        render(engine, out, song, beat);
        for (int track = 0; track < 3; ++track)
            for (int c = 0; c < 2; ++c)
                samples.insert(samples.end(), engine.stems[(size_t) track].getReadPointer(c),
                               engine.stems[(size_t) track].getReadPointer(c) + kBlock);
    }
    return samples;
}

// A loaded library over the user's kit (and the built-in kits of the Resources folder).
class KitPlayback : public ::testing::Test
{
protected:
    KitPlayback() : kit(userKit(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        library.ensureKitsLoaded();
    }

    std::unique_ptr<SongRenderEngine> engineOnLibrary()
    {
        auto engine = preparedEngine();
        engine->drumKits = &library;
        engine->becomeLivePlayer();
        return engine;
    }

    const UserKit kit;
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
};
} // namespace

TEST_F(KitPlayback, aSongPlayingWithAUserKitKeepsItsDrumsAcrossAGenreChangeAndAKitReload)
{
    const Arrangement song = trapSong(4242);
    chooseSongKit(song, library);
    auto engine = engineOnLibrary();

    const EngineVoice kick = play(*engine, 0, 36, "kick", song);
    const EngineVoice snare = play(*engine, 1, 38, "snare", song);
    ASSERT_TRUE(fromUserKit(kick, kit)) << kick.sample.path;
    ASSERT_TRUE(fromUserKit(snare, kit)) << snare.sample.path;

    // Choosing a genre makes its kit folder (here with a new pack in it, whatever other tests
    // made before), and the library loads everything again.
    const int64_t before = library.sig;
    ensureGenreFolder("House");
    ASSERT_TRUE(genreFolder("House").getChildFile("Kits").getChildFile("New pack").createDirectory());
    library.reloadKits();
    ASSERT_NE(library.sig, before) << "the genre change must reload the library";
    EXPECT_EQ(play(*engine, 0, 36, "kick", song).sample.audio, kick.sample.audio);
    EXPECT_EQ(play(*engine, 1, 38, "snare", song).sample.audio, snare.sample.audio);

    // While another thread holds the library the drums stay the song's own samples.
    {
        LockHolder busy(library.lock);
        EXPECT_EQ(play(*engine, 0, 36, "kick", song).sample.audio, kick.sample.audio);
        EXPECT_EQ(play(*engine, 1, 38, "snare", song).sample.audio, snare.sample.audio);
    }

    // The next song's kit is chosen while this one still plays: this one keeps its drums.
    chooseSongKit(trapSong(99), library);
    EXPECT_EQ(play(*engine, 0, 36, "kick", song).sample.audio, kick.sample.audio);
    EXPECT_EQ(play(*engine, 1, 38, "snare", song).sample.audio, snare.sample.audio);
    const juce::ScopedLock guard(library.lock);
    const bool libraryHoldsTheOldKick = std::any_of(
        library.retiredKitAudio.begin(), library.retiredKitAudio.end(), [&kick](const RetiredKitAudio& retired) {
            const auto found = retired.songKit.samples.find("kick");
            return retired.isSongKit && found != retired.songKit.samples.end()
                   && found->second.audio == kick.sample.audio;
        });
    EXPECT_TRUE(libraryHoldsTheOldKick) << "the library, not the player, lets the old kit's audio go";
}

TEST_F(KitPlayback, aKitMadeForAnotherSongIsRepickedFromTheUserKitsBeforeAnyBuiltInKit)
{
    const Arrangement song = trapSong(1717);
    chooseSongKit(song, library);
    chooseSongKit(trapSong(5), library);

    // A player that never saw this song's kit: the user kits come before the built-in ones.
    auto engine = engineOnLibrary();
    juce::String expectedKick, expectedClap;
    {
        const juce::ScopedLock guard(library.lock);
        expectedKick = pickKitSamplePath(song.family, "kick", song.seed, library);
        expectedClap = pickKitSamplePath(song.family, "snare", song.seed + 3, library);
    }
    const EngineVoice& kick = play(*engine, 0, 36, "kick", song);
    EXPECT_EQ(kick.sample.path, expectedKick);
    EXPECT_TRUE(fromUserKit(kick, kit));
    // No clap in the user's kit: a snare of that kit stands in, not a built-in clap.
    const EngineVoice& clap = play(*engine, 1, 39, "", song);
    EXPECT_EQ(clap.sample.path, expectedClap);
    EXPECT_TRUE(fromUserKit(clap, kit));
    EXPECT_TRUE(fromUserKit(play(*engine, 2, 42, "hat_tick", song), kit)) << "a tick hat falls back to the closed hat";
}

TEST_F(KitPlayback, playingFromAKeptOrRepickedKitAllocatesNothing)
{
    const Arrangement song = trapSong(31);
    chooseSongKit(song, library);
    auto keeping = engineOnLibrary();
    play(*keeping, 0, 36, "kick", song);
    chooseSongKit(trapSong(32), library);
    auto repicking = engineOnLibrary();
    play(*repicking, 0, 36, "kick", song);

    const NoteEvent kick = drumNote(36, "kick"), clap = drumNote(39, ""), tick = drumNote(42, "hat_tick"),
                    cowbell = drumNote(56, "cowbell"), snare = drumNote(38, "snare");
    const long before = allocation_counter::countOnThisThread();
    for (int i = 0; i < 8; ++i)
        for (auto* engine : {keeping.get(), repicking.get()})
        {
            play(*engine, 0, kick, song);
            play(*engine, 1, clap, song);
            play(*engine, 2, tick, song);
            play(*engine, 3, cowbell, song);
        }
    EXPECT_EQ(allocation_counter::countOnThisThread() - before, 0);

    const LockHolder busy(library.lock);
    const long whileBusy = allocation_counter::countOnThisThread();
    EXPECT_TRUE(play(*keeping, 1, snare, song).isSample);
    EXPECT_EQ(allocation_counter::countOnThisThread() - whileBusy, 0);
}

TEST_F(KitPlayback, aComposedSongSoundsTheSameBeforeAndAfterAGenreChange)
{
    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    const Arrangement song = default_song::produce(studio, *partFx).loop;
    chooseSongKit(song, studio.drumKits);
    {
        const juce::ScopedLock guard(studio.drumKits.lock);
        ASSERT_TRUE(juce::File(studio.drumKits.songKit.samples["kick"].path).isAChildOf(kit.folder));
    }
    for (auto& bank : partFx->banks)
        bank.prepare(kBlock, kRate);
    auto engine = preparedEngine();
    engine->drumKits = &studio.drumKits;
    engine->layerFx = partFx.get();
    const std::vector<float> before = drumStems(*engine, song);
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 0.01f);

    ensureGenreFolder("Drill");
    ASSERT_TRUE(genreFolder("Drill").getChildFile("Kits").getChildFile("Another pack").createDirectory());
    const int64_t signature = studio.drumKits.sig;
    studio.drumKits.reloadKits();
    ASSERT_NE(studio.drumKits.sig, signature);
    EXPECT_EQ(drumStems(*engine, song), before);
}


TEST_F(KitPlayback, aKitLeftBehindWhileStoppedIsFreedByTheLibraryNotByTheFirstNoteOfTheNextSong)
{
    const Arrangement played = trapSong(4242);
    chooseSongKit(played, library);
    auto engine = engineOnLibrary();
    const EngineVoice& kick = play(*engine, 0, 36, "kick", played);
    ASSERT_TRUE(fromUserKit(kick, kit)) << kick.sample.path;
    const std::weak_ptr<const juce::AudioBuffer<float>> playedKick = kick.sample.audio;
    engine->reset(); // stop: the voices let go, the engine keeps the song's kit

    // GENERATE in a genre that had no kit folder (the kits reload, so the old sample cache
    // goes), then GENERATE again: two song kits later, nothing but the player still plays
    // the first song.
    const int64_t before = library.sig;
    ensureGenreFolder("Jersey Club");
    ASSERT_TRUE(genreFolder("Jersey Club").getChildFile("Kits").getChildFile("Club pack").createDirectory());
    library.reloadKits();
    ASSERT_NE(library.sig, before) << "the genre change must reload the library";
    chooseSongKit(trapSong(77), library);
    const Arrangement next = trapSong(78);
    chooseSongKit(next, library);

    // PLAY: the first drum note takes the new kit on the playing thread.
    ASSERT_TRUE(play(*engine, 0, 36, "kick", next).isSample);
    EXPECT_FALSE(playedKick.expired()) << "the playing thread freed the audio of the kit it let go";

    // The next kit choice, off the playing thread, frees what the player has let go.
    chooseSongKit(trapSong(79), library);
    EXPECT_TRUE(playedKick.expired()) << "the library keeps a kit that no player holds";
}

TEST_F(KitPlayback, aKitReloadKeepsOfTheOldKitsOnlyTheAudioThatIsStillChosenOrPlayed)
{
    const Arrangement song = trapSong(4242);
    chooseSongKit(song, library);
    auto engine = engineOnLibrary();
    ASSERT_TRUE(play(*engine, 0, 36, "kick", song).isSample);
    std::vector<std::weak_ptr<const juce::AudioBuffer<float>>> oldBuiltIns;
    {
        const juce::ScopedLock guard(library.lock);
        for (const auto& [key, sample] : library.builtInSamples)
            oldBuiltIns.push_back(sample.audio);
    }
    ASSERT_GT(oldBuiltIns.size(), kSongKitRoles.size());

    const int64_t before = library.sig;
    ensureGenreFolder("Amapiano");
    ASSERT_TRUE(genreFolder("Amapiano").getChildFile("Kits").getChildFile("Log drum pack").createDirectory());
    library.reloadKits();
    ASSERT_NE(library.sig, before) << "the genre change must reload the library";

    // Only the song kit's samples (and what the player holds of them) outlive the reload.
    const auto stillHeld = std::count_if(oldBuiltIns.begin(), oldBuiltIns.end(),
                                         [](const auto& audio) { return !audio.expired(); });
    EXPECT_LE(static_cast<size_t>(stillHeld), kSongKitRoles.size());
    const juce::ScopedLock guard(library.lock);
    for (const auto& retired : library.retiredKitAudio)
        for (const auto& sample : retired.samples)
            EXPECT_GT(sample.audio.use_count(), 1) << sample.path << " is kept though nothing else holds it";
}
