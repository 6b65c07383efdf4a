// Cost per sample of the engine's own voices as the song render drives them: the faint sine
// under a melodic SoundFont note, sample voices at their own rate and resampled, and an 808
// oscillator, rendered in blocks like the engine's. Items processed = voice samples.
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

void start808Oscillator(EngineVoice& voice)
{
    setVoiceToDefaults(voice);
    voice.active = true;
    voice.kind = voicekind::eight08;
    voice.track = 4;
    voice.freq = voice.glideTarget = 55.0;
    voice.gain = 0.7;
    voice.preset = *findPresetRecord("808-long");
    presetToneParams(voice.tone, voice.preset);
    voice.gateTime = 0.6;
    voice.endTime = 0.6 + 3.2 * voice.tone.ampRelease;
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

template <typename Start>
void renderNotes(benchmark::State& state, Start&& start)
{
    const int block = (int) state.range(0);
    juce::AudioBuffer<float> bus(2, block);
    uint64_t noise = 20929;
    VoiceRenderContext context { kRate, &noise, nullptr };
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
    renderNotes(state, startMelodicFontNote);
}

void sampleAtItsOwnRate(benchmark::State& state)
{
    auto audio = makeSample();
    renderNotes(state, [&audio](EngineVoice& voice) { startSample(voice, audio, 1.0); });
}

void resampledSample(benchmark::State& state)
{
    auto audio = makeSample();
    renderNotes(state, [&audio](EngineVoice& voice) { startSample(voice, audio, 0.9172335600907029); });
}

void eight08Oscillator(benchmark::State& state)
{
    renderNotes(state, start808Oscillator);
}
} // namespace

BENCHMARK(fontSineLayer)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(sampleAtItsOwnRate)->Arg(512);
BENCHMARK(resampledSample)->Arg(64)->Arg(512);
BENCHMARK(eight08Oscillator)->Arg(512);
BENCHMARK_MAIN();
