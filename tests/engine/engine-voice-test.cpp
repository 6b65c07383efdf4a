/*
 * Follows a voice from its default values through start, rendering and end to its reset, and
 * compares the samples it adds to a bus with worked-out levels, with formulas or with a second
 * render. Helpers such as startVoice, startSampleVoice and startTonalVoice set a voice up, a test
 * then adjusts single fields, and renderAlone or renderVoice plays it. The noise state lives
 * outside the voice and moves on as drums are rendered, so two renders that are to match must
 * begin with equal seeds. A voice that reaches its end clears its own active flag.
 */
#include "engine/engine-voice.h"
#include "support/allocation-counter.h"
#include "voice-test-setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace voicetest;

namespace
{
// Returns the same seed at each call, which lets two renders draw the same noise.
uint64_t freshNoise()
{
    return 20929;
}
} // namespace

TEST(EngineVoice, ConstructedVoiceHoldsTheDefaults)
{
    EngineVoice voice;
    EXPECT_FALSE(voice.active);
    EXPECT_EQ(voice.kind, 0);
    EXPECT_DOUBLE_EQ(voice.freq, 80.0);
    EXPECT_DOUBLE_EQ(voice.glideTarget, 80.0);
    EXPECT_DOUBLE_EQ(voice.endTime, 0.2);
    EXPECT_DOUBLE_EQ(voice.gateTime, 0.2);
    EXPECT_DOUBLE_EQ(voice.releaseTime, 0.12);
    EXPECT_DOUBLE_EQ(voice.accent, 1.0);
    EXPECT_EQ(voice.note, 60);
    EXPECT_FLOAT_EQ(voice.tone.ampAttack, 0.01f);
    EXPECT_FLOAT_EQ(voice.tone.ampDecay, 0.3f);
    EXPECT_FLOAT_EQ(voice.tone.ampSustain, 0.5f);
    EXPECT_FLOAT_EQ(voice.tone.ampRelease, 0.25f);
    EXPECT_FLOAT_EQ(voice.tone.filterDecay, 0.22f);
    EXPECT_FLOAT_EQ(voice.tone.filterSustain, 0.28f);
    EXPECT_FLOAT_EQ(voice.tone.filterRelease, 0.28f);
    EXPECT_FLOAT_EQ(voice.tone.filterBase, 0.22f);
    EXPECT_FLOAT_EQ(voice.tone.filterEnvAmount, 0.45f);
    // Null ids, a sample without audio and font -1 all mean that a new voice refers to no kit,
    // preset, sample or SoundFont note.
    EXPECT_EQ(voice.kitStyle.id, nullptr);
    EXPECT_EQ(voice.kitStyle.kickFreq, 0.0f);
    EXPECT_EQ(voice.preset.id, nullptr);
    EXPECT_FALSE(voice.sample.hasAudio());
    EXPECT_EQ(voice.sample.rootNote, 36);
    EXPECT_DOUBLE_EQ(voice.sample.sampleRate, 44100.0);
    EXPECT_FALSE(voice.voiceRef.valid());
    EXPECT_EQ(voice.voiceRef.font, -1);
    EXPECT_TRUE(voice.string.line.empty());
    EXPECT_DOUBLE_EQ(voice.string.sampleRate, 44100.0);
    EXPECT_FLOAT_EQ(voice.string.decay, 0.98f);
}

TEST(EngineVoice, ResetKeepsTheStringStorageAndRateWithSilentSamples)
{
    EngineVoice voice;
    voice.string.prepare(48000.0);
    // The address is kept to show that the reset reuses this storage: a reallocation would be a
    // cost on the audio thread.
    const float* storage = voice.string.line.data();
    // Puts sound into the line and moves the string's state, so the zeros checked after the reset
    // are the reset's own work.
    voice.string.excite(220.0, 1.0f, 0.5f);
    voice.active = true;
    voice.kind = voicekind::melodic;
    voice.age = 3.0;
    voice.pluck = true;
    voice.sample.audio = flatSample(1, 64);
    voice.isSample = true;

    setVoiceToDefaults(voice);

    EXPECT_FALSE(voice.active);
    EXPECT_EQ(voice.kind, 0);
    EXPECT_DOUBLE_EQ(voice.age, 0.0);
    EXPECT_FALSE(voice.pluck);
    EXPECT_FALSE(voice.isSample);
    EXPECT_FALSE(voice.sample.hasAudio());
    EXPECT_EQ(voice.string.line.data(), storage);
    EXPECT_EQ((int) voice.string.line.size(), PluckString::kLineLength);
    EXPECT_DOUBLE_EQ(voice.string.sampleRate, 48000.0);
    EXPECT_FALSE(voice.string.active);
    EXPECT_EQ(voice.string.writeIndex, 0);
    for (float s : voice.string.line)
        ASSERT_EQ(s, 0.0f);
}

TEST(EngineVoice, KickTrackSampleRampsInOverThreeMillisecondsAndOutOverTheLastTwelve)
{
    EngineVoice voice;
    startSampleVoice(voice, voicekind::kick, 0, flatSample(1, 44100), 0.3, 1.0);
    uint64_t noise = freshNoise();
    juce::AudioBuffer<float> bus = renderAlone(voice, noise, 20000);

    // The level between the two ramps: the flat sample's 0.5 times the kick track's 0.92, so 0.46.
    const double level = 0.5 * 0.92;
    // The voice's age is counted at the end of each sample, so the sample at index i has the age
    // (i + 1) / rate. At 44.1 kHz, 0.1 seconds is therefore index 4409.
    auto at = [&](double seconds) { return (double) bus.getSample(0, (int) std::lround(seconds * rate) - 1); };
    EXPECT_NEAR(at(0.0015), level * 0.5, 0.002);
    EXPECT_NEAR(at(0.1), level, 1e-6);
    EXPECT_NEAR(at(0.288), level, 0.002);
    // The hit ends at 0.3 seconds and its fade begins 12 ms earlier, at 0.288. At 0.294 half of
    // the fade is left, and at 0.2995 only 0.5 of the 12 ms.
    EXPECT_NEAR(at(0.294), level * 0.5, 0.003);
    EXPECT_NEAR(at(0.2995), level * (0.0005 / 0.012), 0.003);
    EXPECT_FALSE(voice.active);
    EXPECT_LE(lastAudibleSample(bus), (int) (0.3 * rate) + 1);
    EXPECT_NEAR(bus.getSample(1, 4410) / bus.getSample(0, 4410), 0.98, 1e-6);
}

TEST(EngineVoice, MonoMelodicSampleFeedsBothChannelsWithTheRightTwoPercentQuieter)
{
    EngineVoice voice;
    // The end time of 0.001 seconds is about 44 samples, far shorter than the 2000 frames, so
    // obeying it would cut the sound early.
    startSampleVoice(voice, voicekind::melodic, 6, flatSample(1, 2000), 0.001, 0.7);
    uint64_t noise = freshNoise();
    juce::AudioBuffer<float> bus = renderAlone(voice, noise, 4000);

    EXPECT_FLOAT_EQ(bus.getSample(0, 1000), 0.35f);
    EXPECT_FLOAT_EQ(bus.getSample(1, 1000), 0.98f * 0.35f);
    // Melodic samples ignore their end time and play to the last frame.
    EXPECT_EQ(lastAudibleSample(bus), 1998);
    EXPECT_FALSE(voice.active);
}

TEST(EngineVoice, StereoSampleReadsBothChannelsAndInterpolatesBetweenFrames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, 100);
    for (int i = 0; i < 100; ++i)
    {
        audio->setSample(0, i, (float) i * 0.01f);
        audio->setSample(1, i, -(float) i * 0.01f);
    }
    EngineVoice voice;
    startSampleVoice(voice, voicekind::melodic, 6, audio, 1.0, 1.0);
    // At half speed output sample 151 reads position 75.5, midway between 0.75 and 0.76, which
    // gives 0.755. The right channel has the opposite sign, so a read that used the left data
    // twice would show.
    voice.rate = 0.5;
    uint64_t noise = freshNoise();
    juce::AudioBuffer<float> bus = renderAlone(voice, noise, 300);

    EXPECT_NEAR(bus.getSample(0, 151), 0.755f, 1e-5);
    EXPECT_NEAR(bus.getSample(1, 151), -0.98f * 0.755f, 1e-5);
}

TEST(EngineVoice, HardRightPanGivesALeftOfPointOneSixAndARightOfOnePointEightFour)
{
    EngineVoice voice;
    startVoice(voice, voicekind::kick, 0, 36, 0.8);
    voice.endTime = 0.3;
    voice.pan = 1.0;
    uint64_t noise = freshNoise();
    juce::AudioBuffer<float> panned = renderAlone(voice, noise, 2000);

    // Nothing here sets the pan back, so the centred render relies on startVoice clearing what the
    // first run left in the voice.
    startVoice(voice, voicekind::kick, 0, 36, 0.8);
    voice.endTime = 0.3;
    // The kick's click draws noise, so the second run needs the first run's seed for the samples
    // to be comparable.
    noise = freshNoise();
    juce::AudioBuffer<float> centred = renderAlone(voice, noise, 2000);

    for (int i : { 300, 900, 1700 })
    {
        // A full pan moves each side by 0.84 around 1, so the two gains still add up to 2.
        EXPECT_NEAR(panned.getSample(0, i), 0.16f * centred.getSample(0, i), 1e-6);
        EXPECT_NEAR(panned.getSample(1, i), 1.84f * centred.getSample(1, i), 1e-6);
    }
}

struct VoiceLifeCase
{
    const char* name;
    // Has to start the voice completely, since the allocation test also runs it on voices that
    // have already played and been reset.
    void (*setUp)(EngineVoice&);
    double silentBySeconds; // the voice must have ended by then
};

void kickSynth(EngineVoice& v) { startVoice(v, voicekind::kick, 0, 36, 0.8); v.endTime = 0.38; }
void snareSynth(EngineVoice& v) { startVoice(v, voicekind::snare, 1, 38, 0.8); v.endTime = 0.18; }
void hatSynth(EngineVoice& v) { startVoice(v, voicekind::hat, 2, 42, 0.8); v.endTime = 0.036; }
void percSynth(EngineVoice& v) { startVoice(v, voicekind::percussion, 3, 60, 0.8); v.endTime = 0.1; }
void kickSample(EngineVoice& v) { startSampleVoice(v, voicekind::kick, 0, flatSample(2, 44100), 0.25, 0.8); }
void eight08Oscillator(EngineVoice& v) { startTonalVoice(v, voicekind::eight08, "808-long", 36, 0.3); }
void logDrumBass(EngineVoice& v) { startTonalVoice(v, voicekind::bass, "bass-log", 40, 0.2); }
// The string is excited after startTonalVoice because it takes its pitch from the frequency that
// call sets.
void pluckedVoice(EngineVoice& v, int kind, int note)
{
    startTonalVoice(v, kind, "gtr-nylon", note, 0.2);
    v.pluck = true;
    v.string.excite(v.freq, 0.8f, 0.5f);
}
// The note reference is filled in by hand and no SoundFont note is started for it, so what a
// render gives is the sine layer alone.
void soundFontVoice(EngineVoice& v, int kind, const char* preset, int note, double gate, OpenInstruments::VoiceRef ref)
{
    startTonalVoice(v, kind, preset, note, gate);
    v.soundFont = true;
    v.voiceRef = ref;
}
void lowPluck(EngineVoice& v) { pluckedVoice(v, voicekind::bass, 40); }
void lowSoundFontLayer(EngineVoice& v) { soundFontVoice(v, voicekind::eight08, "808-long", 36, 0.2, { 3, 0 }); }
void melodicPluck(EngineVoice& v) { pluckedVoice(v, voicekind::melodic, 64); }
void melodicSoundFontLayer(EngineVoice& v) { soundFontVoice(v, voicekind::melodic, "pno-grand", 60, 0.3, { 0, 0 }); }
void modalGlass(EngineVoice& v)
{
    startTonalVoice(v, voicekind::melodic, "modal-glass", 69, 0.3);
    v.modal = true;
    // Comes after startTonalVoice for the same reason as the plucked string: it reads the
    // frequency and accent set there.
    startModalVoice(v.modalVoice, 1, rate, v.freq, (float) v.accent);
}
void melodicOscillatorPiano(EngineVoice& v) { startTonalVoice(v, voicekind::melodic, "pno-grand", 60, 0.3); }

const VoiceLifeCase lifeCases[] = {
    { "kick synth", kickSynth, 0.4 },
    { "snare synth", snareSynth, 0.2 },
    { "hat synth", hatSynth, 0.05 },
    { "percussion synth", percSynth, 0.12 },
    { "kick sample", kickSample, 0.26 },
    { "808 oscillator", eight08Oscillator, 3.0 },
    { "log-drum bass", logDrumBass, 0.3 },
    { "low plucked string", lowPluck, 1.0 },
    { "808 SoundFont sine layer", lowSoundFontLayer, 3.0 },
    { "melodic plucked string", melodicPluck, 4.0 },
    { "melodic SoundFont sine layer", melodicSoundFontLayer, 3.0 },
    { "modal glass", modalGlass, 3.0 },
    { "melodic oscillator", melodicOscillatorPiano, 10.0 },
};

TEST(EngineVoice, EveryVoiceKindSoundsAndThenEnds)
{
    for (const VoiceLifeCase& c : lifeCases)
    {
        SCOPED_TRACE(c.name);
        EngineVoice voice;
        c.setUp(voice);
        uint64_t noise = freshNoise();
        // The render runs 1000 samples past the deadline, so a voice that rings on too long is
        // seen as well as one that ends in time.
        const int n = (int) (c.silentBySeconds * rate);
        juce::AudioBuffer<float> bus = renderAlone(voice, noise, n + 1000);

        EXPECT_FALSE(voice.active);
        // Looks only at the first quarter of the allowed time, where even the short hits must be
        // heard; the upper bound below covers the whole render.
        EXPECT_GT(bus.getMagnitude(0, n / 4), 0.003f);
        EXPECT_LT(bus.getMagnitude(0, n + 1000), 2.0f);
        EXPECT_LT(lastAudibleSample(bus), n);
        // A finished voice must also let go of its SoundFont note, or the stale reference could be
        // released again when the voice is reused.
        EXPECT_FALSE(voice.soundFont);
        EXPECT_FALSE(voice.voiceRef.valid());
    }
}

TEST(EngineVoice, SoundFontNoteIsReleasedAtTheGateWhileItsSineLayerRingsOn)
{
    EngineVoice voice;
    melodicSoundFontLayer(voice);
    uint64_t noise = freshNoise();
    juce::AudioBuffer<float> bus(2, 44100);
    bus.clear();
    VoiceRenderContext context { rate, &noise, nullptr };

    // The first render stops two samples short of the gate and the next one, four samples long,
    // crosses it. The margin on both sides absorbs rounding in 0.3 * rate. Afterwards the note
    // reference is gone, but soundFont and active stay set because the sine layer is still in its
    // release.
    const int gateSamples = (int) std::ceil(0.3 * rate);
    renderVoice(voice, bus, 0, gateSamples - 2, context);
    EXPECT_TRUE(voice.voiceRef.valid());
    renderVoice(voice, bus, gateSamples - 2, 4, context);
    EXPECT_FALSE(voice.voiceRef.valid());
    EXPECT_TRUE(voice.soundFont);
    EXPECT_TRUE(voice.active);
}

TEST(EngineVoice, ReleasingANoteWithoutABankOnlyForgetsIt)
{
    EngineVoice voice;
    voice.soundFont = true;
    voice.voiceRef = { 2, 5 };
    // With a null bank there is nobody to tell about the note, so the reset can only clear the
    // reference and the flag.
    resetEngineVoice(voice, nullptr);
    EXPECT_FALSE(voice.voiceRef.valid());
    EXPECT_FALSE(voice.soundFont);
}

TEST(EngineVoice, AVoiceThatIsNotActiveOrHasNoNoiseSourceAddsNothing)
{
    EngineVoice voice;
    kickSynth(voice);
    // Each of the two conditions is tried alone: first an inactive voice with a noise source, then
    // an active one without. Both add to the same bus, so its magnitude of exactly zero covers
    // both.
    voice.active = false;
    juce::AudioBuffer<float> bus(2, 256);
    bus.clear();
    uint64_t noise = freshNoise();
    renderVoice(voice, bus, 0, 256, { rate, &noise, nullptr });
    voice.active = true;
    renderVoice(voice, bus, 0, 256, { rate, nullptr, nullptr });
    EXPECT_EQ(bus.getMagnitude(0, 256), 0.0f);
}

TEST(EngineVoice, RenderingAndResettingVoicesAllocatesNothing)
{
    std::vector<EngineVoice> voices(std::size(lifeCases));
    // Preparing the string allocates its delay line, so it is done before the counting starts.
    for (EngineVoice& voice : voices)
        voice.string.prepare(rate);
    juce::AudioBuffer<float> bus(2, 512);
    uint64_t noise = freshNoise();
    VoiceRenderContext context { rate, &noise, nullptr };
    // The defaults are built on first use, which happens when the engine prepares.
    setVoiceToDefaults(voices[0]);

    long allocations = 0;
    // The second round restarts voices that have played and been reset, which shows that reuse
    // needs no new storage either.
    for (int round = 0; round < 2; ++round)
    {
        // Setting up stays outside the counted stretch because the sample case creates its audio
        // buffer there.
        for (size_t i = 0; i < voices.size(); ++i)
            lifeCases[i].setUp(voices[i]);
        long before = allocation_counter::count();
        // At 44.1 kHz, 200 blocks of 512 samples are about 2.3 seconds, long enough to take the
        // short voices through their end.
        for (int block = 0; block < 200; ++block)
        {
            bus.clear();
            for (EngineVoice& voice : voices)
                renderVoice(voice, bus, 0, 512, context);
        }
        for (EngineVoice& voice : voices)
            resetEngineVoice(voice, nullptr);
        allocations += allocation_counter::count() - before;
    }
    EXPECT_EQ(allocations, 0);
}

namespace
{
struct DrumFormulaCase
{
    int kind;
    // phase and memory belong to the caller and carry over from one sample to the next, so a
    // formula must be called once per sample, in order. The formulas share one signature, and each
    // ignores the arguments it has no use for.
    double (*expected)(const KitStyle& style, double age, double& phase, double& memory, uint64_t& noise, double gain,
                       double endTime);
};

constexpr double twoPi = 6.283185307179586;

double kickFormula(const KitStyle& s, double age, double& phase, double&, uint64_t& noise, double gain, double)
{
    // The pitch starts high and falls toward kickFreq. The 36 has to match the note the test
    // starts the voice with.
    double f = s.kickFreq + (130.0 * s.kickSweep + 0.3 * noteFrequency(36)) * std::exp(-age * (12.0 * s.kickSweep + 10.0));
    phase += twoPi * f / rate;
    double body = std::sin(phase) * std::exp(-age * (1.2 / std::max((double) s.kickDecay, 0.12) + 3.5));
    // Noise is drawn only while the click lasts: at 44.1 kHz that is the first 220 samples.
    // Drawing it on later samples too would leave the output alone but shift the noise state that
    // the test compares at the end.
    double click = age < 0.005 ? (1.0 - age / 0.005) * s.kickClick * engineNoise(noise) * 0.7 : 0.0;
    return 0.95 * gain * std::tanh((0.85 * body + click) * std::min((double) s.kickDrive, 1.35));
}

double snareFormula(const KitStyle& s, double age, double& phase, double&, uint64_t& noise, double gain, double)
{
    phase += twoPi * s.snareFreq / rate;
    double tone = std::sin(phase) * std::exp(-age * (16.0 * s.snareToneDecay + 10.0));
    double noisePart = engineNoise(noise) * std::exp(-age * 8.0 / std::max((double) s.snareDecay, 0.08));
    // snareNoise shares the level between the two parts: at 0.6 the tone gets 40 percent and the
    // noise 60.
    return 0.95 * gain * (tone * (1.0 - s.snareNoise) + noisePart * s.snareNoise);
}

double hatFormula(const KitStyle& s, double age, double&, double& memory, uint64_t& noise, double gain, double endTime)
{
    // Subtracting most of the previous output favours fast changes, so the noise turns bright.
    // With a hatTone from 0 to 1 the factor runs from 0.88 to 0.98, below 1, which keeps the
    // feedback from growing.
    memory = engineNoise(noise) - (0.88 + 0.1 * s.hatTone) * memory;
    // The end time picks how open the hat is: the test's 0.1 seconds falls in the middle range and
    // gives 16, while 0.036 would take the fast decay.
    double decay = endTime > 0.2 ? 7.5 : endTime > 0.08 ? 16.0 : 52.0 + 28.0 * s.hatTone;
    return gain * memory * std::exp(-age * decay) * s.hatLevel * 0.55;
}

double percFormula(const KitStyle& s, double age, double& phase, double&, uint64_t& noise, double gain, double)
{
    phase += twoPi * s.percFreq / rate;
    return 0.72 * gain
         * (std::sin(phase) * std::exp(-age * 18.0 / std::max((double) s.percDecay, 0.05)) * (1.0 - s.percNoise)
            + engineNoise(noise) * std::exp(-20.0 * age) * s.percNoise);
}
} // namespace

TEST(EngineVoice, DrumSynthsFollowTheirKitStyleSampleBySample)
{
    const DrumFormulaCase cases[] = {
        { voicekind::kick, kickFormula },
        { voicekind::snare, snareFormula },
        { voicekind::hat, hatFormula },
        { voicekind::percussion, percFormula },
    };
    for (const char* kit : { "trap-modern", "boom-retro", "house-modern" })
        for (const DrumFormulaCase& c : cases)
        {
            SCOPED_TRACE(std::string(kit) + " kind " + std::to_string(c.kind));
            EngineVoice voice;
            startVoice(voice, c.kind, c.kind, 36, 0.7);
            // Style and end time are set after startVoice, so they replace whatever it chose. The
            // 2000 samples are about 45 ms, which keeps the comparison well inside the 0.1 second
            // life of the hit.
            voice.kitStyle = kitStyleOrDefault(kit);
            voice.endTime = 0.1;
            uint64_t noise = 777;
            juce::AudioBuffer<float> bus = renderAlone(voice, noise, 2000);

            // A second noise state with the same seed lets the formula draw the very numbers the
            // voice drew.
            uint64_t expectedNoise = 777;
            double phase = 0.0;
            double memory = 0.0;
            for (int i = 0; i < 2000; ++i)
            {
                // The age is that of the sample's end, so the first sample already has 1 / rate
                // and not 0.
                double v = c.expected(voice.kitStyle, (i + 1) / rate, phase, memory, expectedNoise, 0.7, 0.1);
                ASSERT_NEAR(bus.getSample(0, i), v, 2e-6) << "sample " << i;
            }
            // Equal states at the end prove that the renderer drew as many random numbers as the
            // formula, even where a draw left no trace in the output.
            EXPECT_EQ(noise, expectedNoise);
        }
}

TEST(EngineVoice, GlidingEightOhEightSampleMovesItsRateTowardTheTarget)
{
    EngineVoice voice;
    startSampleVoice(voice, voicekind::eight08, 4, flatSample(1, 44100), 0.5, 0.8);
    voice.glide = true;
    voice.gateTime = 0.2;
    voice.targetRate = 1.5;
    uint64_t noise = 20929;
    juce::AudioBuffer<float> bus(2, 2);
    bus.clear();
    renderVoice(voice, bus, 0, 1, { rate, &noise, nullptr });
    // The share of the 0.2 second gate that has passed after one sample: 1 / 8820 at 44.1 kHz,
    // about 0.000113.
    double w = (1.0 / rate) / 0.2;
    // One sample covers a little over 2 percent of the distance to the target: from 1.0 toward 1.5
    // that is a rate of about 1.0100034.
    EXPECT_NEAR(voice.rate, 1.0 + 0.5 * (0.02 + 0.06 * w), 1e-12);
    // With at least 2 percent of the rest covered per sample, 4410 samples leave far less than the
    // tolerance.
    renderAlone(voice, noise, 4410);
    EXPECT_NEAR(voice.rate, 1.5, 1e-6);

    // Without the slide flag, or on a melodic track, the rate stays put.
    startSampleVoice(voice, voicekind::melodic, 6, flatSample(1, 44100), 0.5, 0.8);
    voice.glide = true;
    voice.targetRate = 1.5;
    renderAlone(voice, noise, 441);
    EXPECT_EQ(voice.rate, 1.0);
}

TEST(EngineVoice, SoundFontSineLayersKeepTheirLevelsBySlotAndKind)
{
    // Rendering stops at 0.2 seconds, ahead of the 0.3 second gate, so the release plays no part
    // in the levels compared.
    const int atGate = (int) (0.2 * rate);
    auto render = [atGate](int kind, const char* preset, int note, int font) {
        EngineVoice voice;
        soundFontVoice(voice, kind, preset, note, 0.3, { font, 0 });
        uint64_t noise = 20929;
        return renderAlone(voice, noise, atGate);
    };

    // Piano and guitar fonts carry their own body, so the sine under them is 0.0036 / 0.028 as loud.
    juce::AudioBuffer<float> piano = render(voicekind::melodic, "pno-grand", 60, 0);
    // Only the font number differs from the piano's render, 7 instead of 0, so a difference in
    // level comes from the font alone.
    juce::AudioBuffer<float> lead = render(voicekind::melodic, "pno-grand", 60, 7);
    for (int i : { 500, 3000, 8000 })
    {
        EXPECT_NEAR(piano.getSample(0, i), lead.getSample(0, i) * (0.02 * 0.18) / (0.08 * 0.35), 1e-7);
        EXPECT_NEAR(lead.getSample(1, i), 0.9 * lead.getSample(0, i), 1e-7);
    }

    juce::AudioBuffer<float> eight08 = render(voicekind::eight08, "808-long", 36, 3);
    // Same preset, note and font as the 808, so the ratio of 0.45 to 0.55, about 0.82, comes from
    // the voice kind.
    juce::AudioBuffer<float> bass = render(voicekind::bass, "808-long", 36, 3);
    for (int i : { 500, 3000, 8000 })
        EXPECT_NEAR(bass.getSample(0, i), eight08.getSample(0, i) * 0.45 / 0.55, 1e-7);
}

TEST(EngineVoice, OutputDoesNotDependOnHowTheBlockIsCut)
{
    // One-sample calls work every decay out afresh; long calls step them. Both must agree.
    void (*const setUps[])(EngineVoice&) = {
        kickSynth, snareSynth, percSynth, eight08Oscillator, logDrumBass, melodicSoundFontLayer, modalGlass,
        [](EngineVoice& v) { startTonalVoice(v, voicekind::melodic, "pno-grand", 60, 0.3); v.preset.voiceKind = 5; },
        [](EngineVoice& v) { startTonalVoice(v, voicekind::melodic, "pno-grand", 60, 0.3); v.preset.voiceKind = 7; },
        [](EngineVoice& v) { startTonalVoice(v, voicekind::melodic, "pno-grand", 60, 0.3); v.preset.voiceKind = 10; },
        melodicOscillatorPiano,
    };
    for (size_t c = 0; c < std::size(setUps); ++c)
    {
        SCOPED_TRACE(c);
        EngineVoice whole;
        EngineVoice sliced;
        setUps[c](whole);
        setUps[c](sliced);
        // Each render moves its own noise state on, so the two need separate copies of one seed.
        uint64_t wholeNoise = freshNoise();
        uint64_t slicedNoise = freshNoise();
        // Half a second in blocks of up to 4096 samples against the same length one sample at a
        // time. Stepped decays gather a little rounding, so the results are compared within 1e-6
        // and not for equality.
        juce::AudioBuffer<float> a = renderAlone(whole, wholeNoise, 22050, 4096);
        juce::AudioBuffer<float> b = renderAlone(sliced, slicedNoise, 22050, 1);
        for (int i = 0; i < 22050; ++i)
            ASSERT_NEAR(a.getSample(0, i), b.getSample(0, i), 1e-6) << "sample " << i;
    }
}
