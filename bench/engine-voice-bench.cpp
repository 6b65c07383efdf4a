// Cost per sample of the engine's own voices as the song render drives them: the faint sine
// under a melodic SoundFont note, sample voices at their own rate and resampled, an 808
// oscillator and the melodic oscillator of every voice kind, rendered in blocks like the
// engine's. Items processed = voice samples. A resampled hit is read through the reference
// kernel (every tap's weight worked out) and through the polyphase kernels the engine uses,
// side by side: argument 2 picks the rate, 0 a 44.1 kHz file at 48 kHz, 1 a 48 kHz file at
// 44.1 kHz.
#include "engine/band-limited-read.h"
#include "engine/engine-voice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kNoteSamples = 2 * 44100;

void startMelodicFontNote(EngineVoice& voice)
{
    setVoiceToDefaults(voice);
    voice.active = true;
    voice.kind = voicekind::melodic;
    voice.track = 6;
    voice.freq = 261.6;
    voice.gain = 0.7;
    voice.preset = *findPresetRecord("pno-grand");
    presetToneParams(voice.tone, voice.preset);
    voice.gateTime = 0.6;
    voice.endTime = 0.6 + 3.5 * voice.tone.ampRelease;
    voice.soundFont = true;
    voice.voiceRef = { 7, 0 };
}

/** A synthesised note of the preset on the kind's track, gated for gateSeconds and ending
    releases later. */
void startOscillatorNote(EngineVoice& voice, int kind, const char* presetId, double freq, double gateSeconds,
                         double releases)
{
    setVoiceToDefaults(voice);
    voice.active = true;
    voice.kind = kind;
    voice.track = kind;
    voice.freq = voice.glideTarget = freq;
    voice.gain = 0.7;
    voice.preset = *findPresetRecord(presetId);
    presetToneParams(voice.tone, voice.preset);
    voice.gateTime = gateSeconds;
    voice.endTime = gateSeconds + releases * voice.tone.ampRelease;
}

void start808Oscillator(EngineVoice& voice)
{
    startOscillatorNote(voice, voicekind::eight08, "808-long", 55.0, 0.6, 3.2);
}

/** A melodic note that plays the oscillator, with the recipe of the given voice kind. */
void startMelodicOscillator(EngineVoice& voice, int voiceKind)
{
    startOscillatorNote(voice, voicekind::melodic, "pno-grand", 261.6, 1.2, 3.5);
    voice.note = 60;
    voice.preset.voiceKind = voiceKind;
}

std::shared_ptr<juce::AudioBuffer<float>> makeSample()
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, kNoteSamples + 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio->getNumSamples(); ++i)
            audio->setSample(c, i, (float) std::sin(0.01 * i + c));
    return audio;
}

void startSample(EngineVoice& voice, const std::shared_ptr<juce::AudioBuffer<float>>& audio, double rate)
{
    setVoiceToDefaults(voice);
    voice.active = true;
    voice.kind = voicekind::kick;
    voice.track = 0;
    voice.gain = 0.7;
    voice.isSample = true;
    voice.sample.audio = audio;
    voice.rate = voice.targetRate = rate;
    voice.endTime = 1.8;
}

constexpr double kResampledRates[] { 44100.0 / 48000.0, 48000.0 / 44100.0 };

template <typename Start>
void renderNotes(benchmark::State& state, Start&& start, int block, bandlimited::KernelCache* kernels = nullptr)
{
    juce::AudioBuffer<float> bus(2, block);
    uint64_t noise = 20929;
    VoiceRenderContext context { kRate, &noise, nullptr, kernels };
    EngineVoice voice;
    int64_t samples = 0;
    for (auto _ : state)
    {
        start(voice);
        for (int done = 0; done < kNoteSamples && voice.active; done += block)
        {
            bus.clear();
            renderVoice(voice, bus, 0, block, context);
            samples += block;
        }
        benchmark::DoNotOptimize(bus.getReadPointer(0));
    }
    state.SetItemsProcessed(samples);
}

void fontSineLayer(benchmark::State& state)
{
    renderNotes(state, startMelodicFontNote, (int) state.range(0));
}

void sampleAtItsOwnRate(benchmark::State& state)
{
    auto audio = makeSample();
    renderNotes(state, [&audio](EngineVoice& voice) { startSample(voice, audio, 1.0); }, (int) state.range(0));
}

void resampledSample(benchmark::State& state)
{
    auto audio = makeSample();
    const double rate = kResampledRates[state.range(1)];
    renderNotes(state, [&audio, rate](EngineVoice& voice) { startSample(voice, audio, rate); }, (int) state.range(0));
}

void resampledSamplePolyphase(benchmark::State& state)
{
    auto audio = makeSample();
    const double rate = kResampledRates[state.range(1)];
    auto kernels = std::make_unique<bandlimited::KernelCache>();
    renderNotes(state, [&audio, rate](EngineVoice& voice) { startSample(voice, audio, rate); }, (int) state.range(0),
                kernels.get());
}

void eight08Oscillator(benchmark::State& state)
{
    renderNotes(state, start808Oscillator, (int) state.range(0));
}

/** Argument: the voice kind; 512-sample blocks. */
void melodicOscillator(benchmark::State& state)
{
    const int voiceKind = (int) state.range(0);
    renderNotes(state, [voiceKind](EngineVoice& voice) { startMelodicOscillator(voice, voiceKind); }, 512);
}
} // namespace

BENCHMARK(fontSineLayer)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(sampleAtItsOwnRate)->Arg(512);
BENCHMARK(resampledSample)->Args({ 64, 0 })->Args({ 512, 0 })->Args({ 512, 1 });
BENCHMARK(resampledSamplePolyphase)->Args({ 64, 0 })->Args({ 512, 0 })->Args({ 512, 1 });
BENCHMARK(eight08Oscillator)->Arg(512);
BENCHMARK(melodicOscillator)->DenseRange(0, 12);
BENCHMARK_MAIN();
