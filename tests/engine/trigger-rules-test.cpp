/*
 * Checks the pure rules that turn a note into playback settings: gain, pan, sample speed, length,
 * drum role and hat behaviour. Each rule is a function of its arguments, so the tests need no
 * engine and can run in any order. The cases sit mainly at limits, where a value is held to a
 * floor or a cap or where one input outranks another.
 */
#include "engine/trigger-rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace trigger_rules;

namespace
{
// With the default arguments the sample lasts exactly one second. Its audio content does not
// matter, since the rules tested here depend on length, pitch and tuning.
LoadedSample sampleAt(int rootNote, float cents, bool tuned, int frames = 44100, double rate = 44100.0)
{
    LoadedSample sample;
    sample.audio = std::make_shared<juce::AudioBuffer<float>>(1, frames);
    sample.rootNote = rootNote;
    sample.fineTuneCents = cents;
    sample.tuned = tuned;
    sample.sampleRate = rate;
    return sample;
}
} // namespace

TEST(TriggerRules, GainHasAFloorOnNoteGainAndACap)
{
    // The note gain of 0.05 is raised to 0.12. The floor covers that factor alone: in the last
    // check a third argument of zero still gives silence.
    EXPECT_NEAR(voiceGain(127.0, 0.05f, 1.0), 0.12, 1e-7);
    EXPECT_NEAR(voiceGain(127.0, 1.0f, 2.0), 0.92, 1e-12);
    // Half of the full velocity of 127 times 0.8 gives 0.4, a case that touches neither limit.
    EXPECT_NEAR(voiceGain(63.5, 0.8f, 1.0), 0.4, 1e-7);
    EXPECT_EQ(voiceGain(100.0, 1.0f, 0.0), 0.0);
}

TEST(TriggerRules, PanSpreadsMelodicPartsAndLeansDrums)
{
    EXPECT_NEAR(voicePan(6, 1), -0.3889, 1e-4);
    EXPECT_NEAR(voicePan(0, 1), -0.072, 1e-12);
    EXPECT_NEAR(voicePan(6, 8), 0.3889, 1e-4);
    EXPECT_NEAR(voicePan(4, 0), -0.132, 1e-12);
}

TEST(TriggerRules, TunedDrumSamplesMoveToTheNearestKeyNote)
{
    const auto tunedKick = sampleAt(38, 40.0f, true);
    // Root 38 plus 40 cents lies 2.4 semitones above 36, the nearest note of key 0, so the sample
    // plays slower, at about 0.871. The same sample without the tuned mark keeps its speed.
    EXPECT_NEAR(drumSampleRatio(tunedKick, 0), std::exp2(-2.4 / 12.0), 1e-12);
    EXPECT_NEAR(drumSampleRatio(sampleAt(38, 40.0f, false), 0), 1.0, 1e-12);
    // 6 semitones above the key note of the octave below: a half rounds away from zero.
    EXPECT_NEAR(drumSampleRatio(sampleAt(42, 0.0f, true), 0), std::exp2(6.0 / 12.0), 1e-12);
}

TEST(TriggerRules, Eight08RatioStaysWithinTwoOctaves)
{
    const auto high = sampleAt(36 + 36, 0.0f, true);
    // From root 72 down to 36 is three octaves, a ratio of 1/8, which is held at 1/4. The low
    // sample would need 8 and is held at 4.
    EXPECT_NEAR(eight08SampleRatio(noteFrequency(36), high), 0.25, 1e-12);
    const auto low = sampleAt(24, 0.0f, true);
    EXPECT_NEAR(eight08SampleRatio(noteFrequency(60), low), 4.0, 1e-12);
    EXPECT_NEAR(eight08SampleRatio(noteFrequency(43), sampleAt(36, 0.0f, true)), std::exp2(7.0 / 12.0), 1e-9);
}

TEST(TriggerRules, NoteTimesAndSampleLengths)
{
    // A beat has 960 ticks, so 480 ticks at 140 BPM last 0.5 * 60 / 140 s. The last argument is
    // the shortest time allowed, which the one-tick note below runs into.
    EXPECT_NEAR(noteSeconds(480, Tempo(140), 0.012), 0.2142857, 1e-6);
    EXPECT_NEAR(noteSeconds(1, Tempo(120), 0.045), 0.045, 1e-12);
    EXPECT_NEAR(noteSeconds(960, Tempo(30), 0.0), 1.0, 1e-12); // below 60 BPM counts as 60
    // One second of audio at a speed of 0.1 would last ten seconds, but the result stops at four.
    EXPECT_NEAR(sampleSeconds(sampleAt(36, 0, false, 44100), 0.1), 4.0, 1e-12);
    EXPECT_NEAR(noteFrequency(69), 440.0, 1e-9);
    EXPECT_NEAR(noteFrequency(72), 523.2511, 1e-4);
}

TEST(TriggerRules, DrumRolesFollowPatchTrackPitchAndKit)
{
    struct Case
    {
        int track;
        int pitch;
        const char* patch;
        const char* kit;
        const char* role;
    };
    // A drum patch outranks the pitch, so 60 on track 3 turns from shaker to clap. A patch that
    // names no drum, such as pno-grand, leaves the choice to track and pitch, and the kit decides
    // whether pitch 38 on track 1 is a snare or a clap.
    const Case cases[] {
        { 1, 39, "", "house-modern", "clap" },   { 1, 38, "", "house-modern", "clap" },
        { 1, 38, "", "trap-modern", "snare" },   { 1, 37, "", "trap-modern", "rim" },
        { 2, 51, "", "", "hat_ride" },           { 2, 46, "", "", "hat_open" },
        { 2, 44, "", "", "hat_tick" },           { 2, 42, "", "", "hat_closed" },
        { 2, 42, "hat_roll", "", "hat_roll" },   { 3, 56, "", "", "cowbell" },
        { 3, 75, "", "", "clave" },              { 3, 63, "", "", "rim" },
        { 3, 72, "", "", "conga" },              { 3, 60, "", "", "shaker" },
        { 0, 36, "", "", "kick" },               { 4, 36, "", "", "808" },
        { 3, 60, "clap", "", "clap" },           { 0, 36, "pno-grand", "", "kick" },
    };
    for (const auto& c : cases)
    {
        const char* role = drumRoleFor(c.track, c.pitch, c.patch, c.kit);
        ASSERT_NE(role, nullptr) << c.track << " " << c.pitch;
        EXPECT_STREQ(role, c.role) << c.track << " " << c.pitch << " " << c.patch;
    }
    // Tracks 5 and 6 have no drum role, so callers must be ready for a null pointer.
    EXPECT_EQ(drumRoleFor(5, 36, "", ""), nullptr);
    EXPECT_EQ(drumRoleFor(6, 60, "", ""), nullptr);
}

TEST(TriggerRules, HatChokesKitFoldersAndSynthHatLengths)
{
    for (const char* patch : { "", "hat_closed", "hat_tick", "hat_roll", "hat_open", "hat_ride" })
        EXPECT_TRUE(hatNoteChokes(patch)) << patch;
    EXPECT_FALSE(hatNoteChokes("shaker"));
    EXPECT_TRUE(isKitFolderSample("/home/a/Drum Samples/kick.wav"));
    EXPECT_TRUE(isKitFolderSample("/x/VELTOR Tromz/Kits/trap-modern/kick.wav"));
    EXPECT_TRUE(isKitFolderSample("/home/a/Samples/Drum Kits/pack/kick.wav"));
    EXPECT_FALSE(isKitFolderSample("/x/samples/kick.wav"));
    EXPECT_DOUBLE_EQ(synthHatSeconds("hat_open", 42, 0.5f), 0.28);
    // With no patch named, the pitch picks the length: 51 rings for 0.52 s and 44 for 0.028 s.
    EXPECT_DOUBLE_EQ(synthHatSeconds("", 51, 0.5f), 0.52);
    EXPECT_DOUBLE_EQ(synthHatSeconds("", 44, 0.5f), 0.028);
    EXPECT_DOUBLE_EQ(synthHatSeconds("hat_roll", 42, 0.5f), 0.036);
    EXPECT_NEAR(synthHatSeconds("", 42, 1.0f), 0.055, 1e-12);
    EXPECT_NEAR(synthHatSeconds("", 42, -1.0f), 0.07, 1e-12);
}
