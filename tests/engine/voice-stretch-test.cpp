// The font sine layer and the sample voices render in stretches of one envelope stage or fade,
// several samples at a time. Here they are held against the plain sample-by-sample rules.

#include "engine/band-limited-read.h"
#include "engine/engine-voice.h"
#include "engine/voice-envelopes.h"
#include "engine/voice-renderers.h"
#include "voice-test-setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace voicetest;

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// What a reference loop produced. Both channels keep the full length asked for, and an index of -1
// means that the event did not happen within it.
struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
    int noteOffSample = -1; // the sample at which the SoundFont note was released
    int endSample = -1;     // the sample at which the voice ended
    double age = 0.0;
};

/** The faint sine under a SoundFont note, one sample at a time with the library sine. */
Rendered referenceFontSine(EngineVoice voice, int n)
{
    // The vectors start as zeros, so everything after the voice's end is expected to be silent.
    // The voice is a copy, which leaves the caller's voice untouched for the real render.
    Rendered out { std::vector<float>((size_t) n), std::vector<float>((size_t) n) };
    const double dt = 1.0 / rate;
    const PanGains pan = panGains(voice.pan);
    VoiceEnvelopeStep envelopes(voice.tone, voice.gateTime, dt, voice.accent);
    // Starting from the stored levels rather than from zero lets the reference take over a voice
    // that is already sounding.
    double amp = voice.ampEnv, filter = voice.filterEnv;
    for (int i = 0; i < n; ++i)
    {
        voice.age += dt;
        envelopes.advance(amp, filter, voice.age);
        // Silence ends the voice only after the gate, because a delay or the start of an attack is
        // just as quiet. This sample is not written, whereas the end time below stops the voice
        // after its sample is written.
        if (amp < kSilentVoiceEnvelope && voice.age > voice.gateTime)
        {
            out.endSample = i;
            break;
        }
        if (voice.voiceRef.valid() && voice.age >= voice.gateTime)
        {
            voice.voiceRef = {};
            out.noteOffSample = i;
        }
        // This reads the reference after the release may have cleared it, so from that sample on
        // the level follows the cleared reference. The two factors multiply to 0.0036 for fonts 0
        // and 1 and to 0.028 otherwise.
        const bool bodied = voice.voiceRef.font == 0 || voice.voiceRef.font == 1;
        const double k = bodied ? 0.02 : 0.08;
        const double f = bodied ? 0.18 : 0.35;
        // The sine is taken before the phase moves on, so the first sample uses the phase the
        // voice came with.
        const double a = voice.accent * amp * std::sin(voice.phase) * k;
        voice.phase += kTwoPi * voice.freq * dt;
        out.left[(size_t) i] = (float) (pan.left * (a * voice.gain * f));
        out.right[(size_t) i] = (float) (pan.right * (f * voice.gain * (0.9 * a)));
        if (voice.age > voice.endTime)
        {
            out.endSample = i;
            break;
        }
    }
    out.age = voice.age;
    return out;
}

struct FontSineCase
{
    const char* name;
    PresetTone tone;
    double gate;
    // Seconds from the gate to the end time, not an absolute time.
    double endAfterGate;
    int font;
    double accent;
};

PresetTone shapedTone(float delay, float attack, float curve, float hold, float decay, float sustain, float release)
{
    PresetTone tone = defaultVoiceTone();
    tone.ampDelay = delay;
    tone.ampAttack = attack;
    tone.attackCurve = curve;
    tone.ampHold = hold;
    tone.ampDecay = decay;
    tone.ampSustain = sustain;
    tone.ampRelease = release;
    return tone;
}

const FontSineCase fontSineCases[] = {
    { "delay, curved attack, hold, decay, release to silence", shapedTone(0.01f, 0.03f, 2.5f, 0.02f, 0.2f, 0.4f, 0.15f),
      0.35, 3.0, 7, 0.8 },
    { "plain attack capped by a short gate", shapedTone(0.0f, 0.05f, 1.0f, 0.0f, 0.3f, 0.5f, 0.1f), 0.05, 3.0, 0, 1.0 },
    { "end time before the release falls silent", shapedTone(0.0f, 0.01f, 0.5f, 0.0f, 0.1f, 0.0f, 0.5f), 0.2, 0.1, 1,
      0.3 },
    { "sustain only, no note held", shapedTone(0.0f, 0.0f, 1.0f, 0.3f, 0.05f, 1.0f, 0.03f), 0.4, 0.5, -1, 1.0 },
};

void startFontSine(EngineVoice& voice, const FontSineCase& c)
{
    // This resets the voice to its defaults, so it has to come before the settings of the case.
    startVoice(voice, voicekind::melodic, 6, 67, 0.7);
    voice.tone = c.tone;
    voice.accent = c.accent;
    voice.pan = -0.3;
    voice.phase = 1.234;
    voice.gateTime = c.gate;
    voice.endTime = c.gate + c.endAfterGate;
    voice.soundFont = true;
    voice.voiceRef = { c.font, c.font < 0 ? -1 : 2 };
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}
} // namespace

TEST(VoiceStretches, FontSineLayerFollowsTheSampleBySampleRulesWhateverTheBlocks)
{
    const int n = (int) (4.0 * rate);
    for (const FontSineCase& c : fontSineCases)
        for (int block : { 512, 1, 37, 4096 })
        {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            EngineVoice voice;
            startFontSine(voice, c);
            const Rendered expected = referenceFontSine(voice, n);
            ASSERT_GE(expected.endSample, 0);

            juce::AudioBuffer<float> bus(2, n);
            bus.clear();
            uint64_t noise = 20929;
            VoiceRenderContext context { rate, &noise, nullptr };
            for (int start = 0; start < n && voice.active; start += block)
            {
                const int count = std::min(block, n - start);
                renderVoice(voice, bus, start, count, context);
                // The note is released at the same sample as sample by sample.
                if (c.font >= 0)
                {
                    // After each block the note must still be held exactly when its release lies
                    // in a later block. A gate of 0.35 s falls near sample 15434, so with blocks
                    // of 512 the note is held after the block ending at 15360 and released after
                    // the next.
                    ASSERT_EQ(voice.voiceRef.valid(), expected.noteOffSample >= start + count || expected.noteOffSample < 0)
                        << "block at " << start;
                }
            }
            EXPECT_FALSE(voice.active);
            // The ages must be equal to the bit. Adding a whole stretch to the age at once could
            // round differently from adding dt for each sample.
            EXPECT_EQ(voice.age, expected.age);

            // The layer is faint, so the tolerance scales with its own peak; a fixed one could
            // hide a relative error.
            const double tolerance = 1e-6 * peakOf(expected.left);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR(bus.getSample(0, i), expected.left[(size_t) i], tolerance) << "sample " << i;
                ASSERT_NEAR(bus.getSample(1, i), expected.right[(size_t) i], tolerance) << "sample " << i;
            }
        }
}

TEST(VoiceStretches, FontSineLayerFollowsAGateShortenedMidNote)
{
    // A choke shortens gate and end time while the note sounds; the envelopes must follow.
    const FontSineCase& c = fontSineCases[0];
    // 9000 samples are about 0.204 s, which is past the attack and hold of this case but before
    // its gate at 0.35 s, so the choke lands in the decay.
    const int before = 9000;
    const int n = 30000;
    EngineVoice voice;
    startFontSine(voice, c);
    juce::AudioBuffer<float> bus(2, n);
    bus.clear();
    uint64_t noise = 20929;
    VoiceRenderContext context { rate, &noise, nullptr };
    renderVoice(voice, bus, 0, before, context);

    voice.gateTime = voice.age;
    voice.endTime = voice.age + 0.05;
    // The reference is taken after the choke and starts from the levels, phase and age that the
    // first render left behind. Its sample 0 is therefore bus sample 9000.
    const Rendered expected = referenceFontSine(voice, n - before);
    for (int start = before; start < n && voice.active; start += 512)
        renderVoice(voice, bus, start, std::min(512, n - start), context);
    EXPECT_FALSE(voice.active);
    EXPECT_EQ(voice.age, expected.age);
    const double tolerance = 1e-6 * peakOf(expected.left);
    for (int i = 0; i < n - before; ++i)
        ASSERT_NEAR(bus.getSample(0, before + i), expected.left[(size_t) i], tolerance) << "sample " << i;
}

namespace
{
/** A sample voice, one sample at a time; drum hits off their own rate read through the
    band-limited kernel. */
Rendered referenceSample(EngineVoice voice, int n)
{
    Rendered out { std::vector<float>((size_t) n), std::vector<float>((size_t) n) };
    const juce::AudioBuffer<float>& audio = *voice.sample.audio;
    const int frames = audio.getNumSamples();
    const float* first = audio.getReadPointer(0);
    const float* second = audio.getNumChannels() >= 2 ? audio.getReadPointer(1) : first;
    const bool drums = (voice.track >= 0 && voice.track <= 3) || voice.track == 7;
    const bool low = voice.kind == voicekind::eight08 || voice.kind == voicekind::bass;
    const bool fadesOut = (drums || low) && voice.endTime > 0.01;
    for (int i = 0; i < n; ++i)
    {
        voice.age += 1.0 / rate;
        // Interpolation needs the frame after the current one, so the voice ends at the last
        // frame. The age has already moved on by then and counts this unwritten sample. With 6000
        // frames at a rate of 1.05946 the position passes 5999 at sample 5663, about 0.128 s in.
        if (voice.samplePos >= frames - 1)
        {
            out.endSample = i;
            break;
        }
        const int k = std::clamp((int) std::floor(voice.samplePos), 0, frames - 2);
        const float t = (float) (voice.samplePos - k);
        float left = first[k] + t * (first[k + 1] - first[k]);
        float right = second[k] + t * (second[k + 1] - second[k]);
        // Only drum tracks off their own rate use the kernel; an 808 or melodic sample stays with
        // the linear read at any rate.
        if (drums && voice.rate != 1.0)
        {
            const auto frame = bandlimited::frameAt(first, second, frames, voice.samplePos, voice.rate);
            left = frame.left;
            right = frame.right;
        }
        const double fadeIn = voice.age < 0.003 ? voice.age / 0.003 : 1.0;
        double fadeOut = 1.0;
        if (fadesOut && voice.age > voice.endTime - 0.012)
            fadeOut = std::clamp((voice.endTime - voice.age) / 0.012, 0.0, 1.0);
        // The gain is worked out in double and rounded to float once, before it meets the sample.
        // The test compares for equality, so the order of these products matters.
        const float g = (float) (voice.gain * fadeIn * fadeOut * (drums ? 0.92 : 1.0));
        out.left[(size_t) i] = g * left;
        out.right[(size_t) i] = 0.98f * g * right;
        voice.samplePos += voice.rate;
        // Track 6 ignores the end time and rings until its frames run out. The melodic case has an
        // end time of 0.01 s, or 441 samples, yet sounds for 8999.
        if (voice.track != 6 && voice.age >= voice.endTime)
        {
            out.endSample = i;
            break;
        }
    }
    out.age = voice.age;
    return out;
}

// The slow sine runs twice as fast in the second channel, so swapped or doubled channels show up.
// The fast one turns in about nine frames, which makes a small error in the read position visible.
std::shared_ptr<juce::AudioBuffer<float>> wavySample(int channels, int frames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample(c, i, (float) (0.6 * std::sin(0.013 * i * (c + 1)) + 0.2 * std::sin(0.71 * i)));
    return audio;
}

struct SampleCase
{
    const char* name;
    int kind;
    int track;
    int channels;
    int frames;
    double endTime;
    // Frames of the sample that pass for each output sample.
    double rate;
    double startPosition;
};

const SampleCase sampleCases[] = {
    { "kick at its own rate, faded in and out", voicekind::kick, 0, 2, 44100, 0.3, 1.0, 0.0 },
    { "snare resampled, faded in and out", voicekind::snare, 1, 1, 44100, 0.25, 0.9172335600907029, 0.0 },
    { "808 running out of frames before its end", voicekind::eight08, 4, 1, 6000, 0.5, 1.0594630943592953, 0.0 },
    { "melodic sample ringing out past its end time", voicekind::melodic, 6, 2, 9000, 0.01, 1.0, 0.0 },
    { "sample started part-way at a fractional position", voicekind::percussion, 3, 2, 30000, 0.2, 0.75, 101.5 },
};
} // namespace

TEST(VoiceStretches, SampleVoicesGiveExactlyTheSampleBySampleOutput)
{
    const int n = 30000;
    for (const SampleCase& c : sampleCases)
        for (int block : { 512, 1, 37 })
        {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            EngineVoice voice;
            startSampleVoice(voice, c.kind, c.track, wavySample(c.channels, c.frames), c.endTime, 0.8);
            // The reference reads at one fixed rate, so the target is set to the same value.
            voice.rate = voice.targetRate = c.rate;
            voice.samplePos = c.startPosition;
            const Rendered expected = referenceSample(voice, n);
            ASSERT_GE(expected.endSample, 0);

            uint64_t noise = 20929;
            juce::AudioBuffer<float> bus = renderAlone(voice, noise, n, block);
            EXPECT_FALSE(voice.active);
            EXPECT_EQ(voice.age, expected.age);
            for (int i = 0; i < n; ++i)
            {
                // No tolerance here, unlike the sine layer: the stretches must do the same float
                // arithmetic as the reference. The loop runs past the end of the voice, so the
                // silence after it is checked too.
                ASSERT_EQ(bus.getSample(0, i), expected.left[(size_t) i]) << "sample " << i;
                ASSERT_EQ(bus.getSample(1, i), expected.right[(size_t) i]) << "sample " << i;
            }
        }
}
