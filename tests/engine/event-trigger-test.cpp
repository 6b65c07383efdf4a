/*
 * Checks what a single note turns into when the engine triggers it: gain, pitch, playback rate,
 * gate and end times, and which sounding voices it cuts. No audio is rendered; the tests call
 * triggerEvent directly and read the voice it filled. Each trigger takes the next slot, so an
 * index into voices equals the number of earlier triggers in that test, and adding one shifts the
 * later indices. Samples and kits are silent buffers in memory, reached through the engine's
 * sampleBank and drumKits pointers.
 */
#include "engine/kit-hat-level.h"
#include "engine/song-render-engine.h"
#include "engine/trigger-rules.h"
#include "render-test-songs.h"
#include "sounds/drum-kit-library.h"
#include "sounds/kit-styles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace render_test;

namespace
{
// The note itself carries velocity 127 in every test. The velocity that shapes the gain is the
// last argument of triggerEvent, which is why a test can pass 100 there and expect 100 / 127.
NoteEvent noteOn(int channel, int pitch, int dur = 480, const char* patch = "", float gain = 1.0f, float slide = -1.0f)
{
    return NoteEvent { 0, dur, pitch, 127, channel, slide, patch, gain };
}

// The 44100 silent frames last one second at 44.1 kHz, so a sample played to its end stops at 1 /
// rate seconds. The path is just a label here, but the gains expected below depend on whether it
// lies in a kit folder.
LoadedSample oneSecondSample(int rootNote, float cents, bool tuned, const char* path = "/samples/x.wav")
{
    LoadedSample sample;
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, 44100);
    audio->clear();
    sample.audio = audio;
    sample.rootNote = rootNote;
    sample.fineTuneCents = cents;
    sample.tuned = tuned;
    sample.path = path;
    return sample;
}

// Moves just the voice's clock. Gate and end times stay put, so a later change in them comes from
// the next trigger.
void advance(EngineVoice& voice, double seconds)
{
    voice.age += seconds;
}
} // namespace

TEST(EventTrigger, PanGainAndPitchOfANewVoice)
{
    Arrangement song = emptySong();
    auto engine = preparedEngine();
    // The arguments start with voice kind and track. The slide to 72 lies three semitones above
    // 69, and 440 * 2^(3/12) = 523.2511 Hz.
    engine->triggerEvent(6, 6, noteOn(1, 69, 480, "pno-grand", 1.0f, 72.0f), song, 127);
    const auto& melodic = engine->voices[0];
    EXPECT_NEAR(melodic.pan, -0.3889, 1e-4);
    EXPECT_NEAR(melodic.freq, 440.0, 1e-9);
    EXPECT_NEAR(melodic.glideTarget, 523.2511, 1e-4);
    EXPECT_TRUE(melodic.glide);

    // A note gain of 0.05 still ends at a voice gain of 0.12, so very quiet kicks are not scaled
    // down in proportion.
    engine->triggerEvent(0, 0, noteOn(1, 36, 120, "kick", 0.05f), song, 127);
    EXPECT_NEAR(engine->voices[1].pan, -0.072, 1e-12);
    EXPECT_NEAR(engine->voices[1].gain, 0.12, 1e-7);

    // The track's volume is the stem's, not the voice's.
    engine->trackGain[5] = 2.0f;
    engine->triggerEvent(5, 5, noteOn(1, 36, 120), song, 127);
    EXPECT_NEAR(engine->voices[2].gain, 0.92, 1e-12);

    // Unlike the track's volume, the hats fader is part of the voice gain: 0.5 brings this
    // full-gain note to 0.5.
    engine->hatMix = 0.5f;
    engine->triggerEvent(2, 2, noteOn(1, 42, 120, "shaker"), song, 127);
    EXPECT_NEAR(engine->voices[3].gain, 0.5, 1e-12);
}

TEST(EventTrigger, LowAndMelodicGatesFollowTheNoteLength)
{
    Arrangement song = emptySong(140);
    auto engine = preparedEngine();
    SampleBank samples;
    samples.slots[4] = oneSecondSample(36, 0.0f, true);
    engine->sampleBank = &samples;
    // 480 ticks are half a beat, and 0.5 * 60 / 140 = 0.2142857 s. The end is the gate plus the
    // 0.018 s release, well before the one-second sample runs out.
    engine->triggerEvent(4, 4, noteOn(1, 36, 480), song, 100);
    const auto& eight08 = engine->voices[0];
    EXPECT_TRUE(eight08.isSample);
    EXPECT_NEAR(eight08.gateTime, 0.2142857, 1e-6);
    EXPECT_NEAR(eight08.endTime, 0.2322857, 1e-6);
    EXPECT_NEAR(eight08.releaseTime, 0.018, 1e-12);

    song.bpm = 120;
    // One tick at 120 BPM lasts about 0.0005 s, so the gates here are minimums: 0.045 s for the
    // melodic voice and 0.012 s for the low one.
    engine->triggerEvent(6, 6, noteOn(1, 60, 1, "pno-grand"), song, 100);
    EXPECT_NEAR(engine->voices[1].gateTime, 0.045, 1e-12);
    engine->triggerEvent(5, 5, noteOn(1, 36, 1), song, 100);
    EXPECT_NEAR(engine->voices[2].gateTime, 0.012, 1e-12);
}

TEST(EventTrigger, TunedKickSamplesPlayInTheSongKey)
{
    Arrangement song = emptySong();
    song.rootNote = 0;
    auto engine = preparedEngine();
    SampleBank samples;
    // Root 38 plus 40 cents puts the sample at 38.4. Reaching 36, a note of song root 0, takes 2.4
    // semitones down, a rate of about 0.871.
    samples.slots[0] = oneSecondSample(38, 40.0f, true);
    engine->sampleBank = &samples;
    engine->triggerEvent(0, 0, noteOn(1, 36, 120, "kick"), song, 100);
    const auto& kick = engine->voices[0];
    EXPECT_TRUE(kick.isSample);
    EXPECT_NEAR(kick.rate, std::exp2(-2.4 / 12.0), 1e-12);
    // The slower rate stretches one second to about 1.149 s. The note's 120 ticks, 0.0625 s, do
    // not shorten it.
    EXPECT_NEAR(kick.endTime, 1.0 / std::exp2(-2.4 / 12.0), 1e-9);
    // Velocity 100 gives about 0.709, below the 0.88 cap, which velocity 127 would reach.
    EXPECT_NEAR(kick.gain, std::min(100.0 / 127.0 * 0.9, 0.88), 1e-12);
}

TEST(EventTrigger, AnEight08KitSampleFarAboveTheNoteIsSlowedNoMoreThanTwoOctaves)
{
    Arrangement song = emptySong();
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    {
        // The kit takes the song's own family, id and seed so that it counts as this song's kit.
        // The lock is held while the fields are filled and released at the closing brace, before
        // the engine uses the library.
        const juce::ScopedLock scoped(library.lock);
        library.loaded = true;
        library.songKit.family = song.family;
        library.songKit.kitId = song.kitId;
        library.songKit.seed = song.seed;
        library.songKit.samples["808"] = oneSecondSample(36 + 36, 0.0f, true, "/x/VELTOR Tromz/Kits/trap-modern/808.wav");
    }
    auto engine = preparedEngine();
    engine->drumKits = &library;
    engine->triggerEvent(4, 4, noteOn(1, 36, 960, "", 1.0f, 43.0f), song, 127);
    const auto& eight08 = engine->voices[0];
    EXPECT_TRUE(eight08.isSample);
    // Root 72 is 36 semitones above the note, which would need a rate of 0.125. The slide to 43
    // would need about 0.187. Both are held at 0.25, two octaves down.
    EXPECT_NEAR(eight08.rate, 0.25, 1e-12);
    EXPECT_NEAR(eight08.targetRate, 0.25, 1e-12);
    EXPECT_NEAR(eight08.gain, 0.92 * 0.92, 1e-12); // the capped note gain × 0.92 from a kit folder
}

TEST(EventTrigger, AKitHatSampleTakesItsNoteTheHatsFaderAndTheKitsHatLevelOnTheHatScale)
{
    Arrangement song = emptySong();
    const double kitHatLevel = kitStyleOrDefault(song.kitId).hatLevel;
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    {
        const juce::ScopedLock scoped(library.lock);
        library.loaded = true;
        library.songKit.family = song.family;
        library.songKit.kitId = song.kitId;
        library.songKit.seed = song.seed;
        library.songKit.samples["hat_closed"] = oneSecondSample(60, 0.0f, false, "/x/VELTOR Tromz/Kits/trap-modern/hat_closed.wav");
        library.songKit.samples["hat_open"] = oneSecondSample(60, 0.0f, false, "/x/built-in/hat_open.wav");
    }
    auto engine = preparedEngine();
    engine->drumKits = &library;
    // A closed-hat part of a style with hat level 0.42: its notes carry 0.48 x 0.42.
    const float noteGain = 0.48f * 0.42f;
    engine->triggerEvent(2, 2, noteOn(1, 42, 120, "hat_closed", noteGain), song, 127);
    // Hats fader, kit style's hat level, kit-folder factor; the silent test hit is not matched.
    EXPECT_NEAR(engine->voices[0].gain, kithat::voiceGain(noteGain * 0.7 * kitHatLevel * 0.72, 0.0), 1e-6);
    // The built-in path takes the factor 0.64 instead of 0.72, yet this note must come out louder
    // because its own gain is 1 and not about 0.2.
    engine->triggerEvent(2, 2, noteOn(1, 46, 120, "hat_open", 1.0f), song, 127);
    EXPECT_NEAR(engine->voices[1].gain, kithat::voiceGain(0.7 * kitHatLevel * 0.64, 0.0), 1e-6);
    EXPECT_GT(engine->voices[1].gain, engine->voices[0].gain);
}

TEST(EventTrigger, DrumNotesCutTheirTrackAndLowNotesFadeUnderTheNext)
{
    Arrangement song = emptySong();
    auto engine = preparedEngine();
    engine->triggerEvent(0, 0, noteOn(1, 36, 120, "kick"), song, 100);
    advance(engine->voices[0], 0.01);
    engine->triggerEvent(0, 0, noteOn(1, 36, 120, "kick"), song, 100);
    EXPECT_FALSE(engine->voices[0].active);
    EXPECT_TRUE(engine->voices[1].active);

    engine->triggerEvent(2, 2, noteOn(1, 46, 120, "hat_open"), song, 100);
    // The shaker leaves the open hat sounding, while the closed hat after it silences both.
    engine->triggerEvent(2, 2, noteOn(1, 60, 120, "shaker"), song, 100);
    EXPECT_TRUE(engine->voices[2].active);
    engine->triggerEvent(2, 2, noteOn(1, 42, 120, "hat_closed"), song, 100);
    EXPECT_FALSE(engine->voices[2].active);
    EXPECT_FALSE(engine->voices[3].active);

    engine->triggerEvent(4, 4, noteOn(1, 36, 960), song, 100);
    advance(engine->voices[5], 0.1);
    engine->triggerEvent(4, 4, noteOn(1, 38, 960), song, 100);
    EXPECT_TRUE(engine->voices[5].active);
    // The older low note is not cut dead: its gate closes at its current age of 0.1 s and it ends
    // 0.014 s later, instead of holding its full half second.
    EXPECT_NEAR(engine->voices[5].endTime, 0.114, 1e-12);
    EXPECT_NEAR(engine->voices[5].gateTime, 0.1, 1e-12);

    // Melodic notes overlap freely.
    engine->triggerEvent(6, 6, noteOn(1, 60, 960, "pno-grand"), song, 100);
    engine->triggerEvent(6, 6, noteOn(1, 64, 960, "pno-grand"), song, 100);
    EXPECT_TRUE(engine->voices[7].active);
    EXPECT_TRUE(engine->voices[8].active);
}

TEST(EventTrigger, WithoutSoundFontsPianosAreOscillatorsAndGuitarsPluckedStrings)
{
    Arrangement song = emptySong();
    auto engine = preparedEngine();
    engine->triggerEvent(6, 6, noteOn(1, 60, 480, "pno-grand"), song, 100);
    engine->triggerEvent(6, 6, noteOn(1, 60, 480, "gtr-nylon"), song, 100);
    EXPECT_FALSE(engine->voices[0].soundFont);
    EXPECT_FALSE(engine->voices[0].pluck);
    EXPECT_FALSE(engine->voices[1].soundFont);
    EXPECT_TRUE(engine->voices[1].pluck);
    EXPECT_TRUE(engine->voices[1].string.active);
}

TEST(EventTrigger, ModalPresetsStartTheirModel)
{
    Arrangement song = emptySong();
    auto engine = preparedEngine();
    engine->triggerEvent(6, 6, noteOn(1, 69, 480, "modal-glass"), song, 127);
    const auto& glass = engine->voices[0];
    EXPECT_TRUE(glass.modal);
#ifdef VELTOR_BUILD_TESTS
    // lastSet is read only when the test macro is defined, so other builds check just the modal
    // flag.
    EXPECT_NEAR(glass.modalVoice.lastSet.freq, 730.4, 0.05);
    EXPECT_NEAR(glass.modalVoice.lastSet.structure, 0.5, 1e-6);
#endif
}

TEST(EventTrigger, AnFxSampleNoteWithoutItsFileStaysSilent)
{
    Arrangement song = emptySong();
    auto engine = preparedEngine();
    engine->triggerEvent(3, 7, noteOn(1, 60, 480, "fxsample:/nowhere.wav"), song, 100);
    EXPECT_FALSE(engine->voices[0].active);
    // The slot is used up even though no voice starts, so the next trigger would take index 1.
    EXPECT_EQ(engine->nextVoice, 1);
}
