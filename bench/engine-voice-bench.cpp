// Cost per sample of the engine's own voices as the song render drives them: the faint sine
// under a melodic SoundFont note, sample voices at their own rate and resampled, an 808
// oscillator and the melodic oscillator of every voice kind, rendered in blocks like the
// engine's. Items processed = voice samples. A resampled hit is read through the reference
// kernel (every tap's weight worked out) and through the polyphase kernels the engine uses,
// side by side: argument 2 picks the rate, 0 a 44.1 kHz file at 48 kHz, 1 a 48 kHz file at
// 44.1 kHz. At the end the console report gives each resampled case's ratio of the two reads'
// frames per second against the goal (repetitions paired in the order they ran).
#include "engine/band-limited-read.h"
#include "engine/engine-voice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

namespace
{
// The engine's polyphase read of a resampled hit against the reference kernel.
constexpr double kPolyphaseGoal = 5.0;

/** The console report, collecting the frames per second of every resampled run by its case. */
class ResampledGoalReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, as the library's own console report.
    ResampledGoalReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && rate != run.counters.end())
                perSecond[run.run_name.function_name][run.run_name.args].push_back(rate->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printGoal() const
    {
        const auto reference = perSecond.find("resampledSample");
        const auto polyphase = perSecond.find("resampledSamplePolyphase");
        if (reference == perSecond.end() || polyphase == perSecond.end())
            return;
        for (const auto& [args, polyphaseRates] : polyphase->second)
        {
            const auto referenceRates = reference->second.find(args);
            if (referenceRates == reference->second.end())
                continue;
            std::vector<double> ratios;
            for (size_t i = 0; i < std::min(polyphaseRates.size(), referenceRates->second.size()); ++i)
                ratios.push_back(polyphaseRates[i] / referenceRates->second[i]);
            std::sort(ratios.begin(), ratios.end());
            std::printf("resampled %s: polyphase %.2fx the reference's frames per second (least %.2fx, largest "
                        "%.2fx of %zu) - goal at least %.0fx: %s\n",
                        args.c_str(), ratios[ratios.size() / 2], ratios.front(), ratios.back(), ratios.size(),
                        kPolyphaseGoal, ratios.front() >= kPolyphaseGoal ? "ok" : "short of it");
        }
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> perSecond;
};

bool asksForConsoleOutput(int argc, char** argv)
{
    constexpr const char* kFormatFlag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFormatFlag, std::strlen(kFormatFlag)) == 0)
            return std::strcmp(argv[i] + std::strlen(kFormatFlag), "console") == 0;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // The goal lines follow the console report; JSON or CSV output stays as the library writes it.
    const bool console = asksForConsoleOutput(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (console)
    {
        ResampledGoalReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printGoal();
    }
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
