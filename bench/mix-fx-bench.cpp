#include "fx/fx-presets.h"
#include "fx/mix-fx.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

// One fully switched-on insert chain (all five stages, stereo, 44.1 kHz, 512-sample blocks)
// on a drum-like test signal, timed against the audio it renders, and beside it the reference
// chain the speed target was set against (JUCE's reverb and a 4x-oversampled JUCE limiter), so
// that the ratio between the two holds even when other work slows the machine down.
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double secondsPerPass = 30.0;
constexpr int passes = 5;

void fillSignal(juce::AudioBuffer<float>& buffer, uint32_t& seed, int64_t& position)
{
    for (int n = 0; n < buffer.getNumSamples(); ++n, ++position)
    {
        seed = seed * 1664525u + 1013904223u;
        float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.3f;
        double t = static_cast<double>(position) / sampleRate;
        float tone = 0.6f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 110.0 * t));
        float hit = (position % 22050) < 2000 ? 1.0f : 0.3f;
        buffer.setSample(0, n, (tone + noise) * hit);
        buffer.setSample(1, n, (tone - noise) * hit);
    }
}

void switchEverythingOn(MixFx& fx)
{
    ParametricEqState eq = eqPresetFromName("vocal");
    fx.setEq(eq);
    fx.setCompressor(false, -24.0f, 4.0f, 5.0f, 120.0f, 3.0f, 6.0f, 1.0f);
    fx.setDelay(delayPresetFromName("ping pong"));
    fx.setReverb(reverbPresetFromName("large hall"));
    fx.setLimiter(limiterPresetFromName("master loud"));
    fx.setTempo(Tempo(140.0));
}

struct ReferenceChain
{
    juce::Reverb reverb;
    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true };
    juce::dsp::Limiter<float> limiter;

    ReferenceChain()
    {
        reverb.setSampleRate(sampleRate);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.8f;
        parameters.wetLevel = 0.2f;
        reverb.setParameters(parameters);
        oversampling.initProcessing(blockSize);
        limiter.prepare({ sampleRate * 4.0, static_cast<juce::uint32>(blockSize * 4), 2 });
        limiter.setThreshold(-1.0f);
        limiter.setRelease(100.0f);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), buffer.getNumSamples());
        juce::dsp::AudioBlock<float> block(buffer);
        auto upsampled = oversampling.processSamplesUp(block);
        limiter.process(juce::dsp::ProcessContextReplacing<float>(upsampled));
        oversampling.processSamplesDown(block);
    }
};

/** One processor with its own test signal: it warms up once, then times one pass at a time. */
template <typename Processor>
struct Timed
{
    Processor& processor;
    uint32_t seed = 1;
    int64_t position = 0;
    double fastest = 0.0, slowest = 1e30;

    void warmUp(juce::AudioBuffer<float>& buffer)
    {
        for (int block = 0; block < 200; ++block)
        {
            fillSignal(buffer, seed, position);
            processor.process(buffer);
        }
    }

    void timePass(juce::AudioBuffer<float>& buffer, int blocks, float& checksum)
    {
        double processSeconds = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            fillSignal(buffer, seed, position);
            auto start = std::chrono::steady_clock::now();
            processor.process(buffer);
            processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            checksum += buffer.getSample(0, 0);
        }
        double audioSeconds = static_cast<double>(blocks) * blockSize / sampleRate;
        fastest = std::max(fastest, audioSeconds / processSeconds);
        slowest = std::min(slowest, audioSeconds / processSeconds);
    }
};
} // namespace

int main()
{
    MixFx fx;
    fx.prepare(blockSize, sampleRate);
    switchEverythingOn(fx);
    ReferenceChain reference;

    juce::AudioBuffer<float> buffer(2, blockSize);
    int blocks = static_cast<int>(secondsPerPass * sampleRate / blockSize);
    float checksum = 0.0f;
    // The two chains take turns pass by pass, so that a machine busy with other work slows
    // both alike and their ratio stays meaningful.
    Timed<MixFx> ours { fx };
    Timed<ReferenceChain> theirs { reference };
    ours.warmUp(buffer);
    theirs.warmUp(buffer);
    for (int pass = 0; pass < passes; ++pass)
    {
        ours.timePass(buffer, blocks, checksum);
        theirs.timePass(buffer, blocks, checksum);
    }
    double ourBest = ours.fastest, ourWorst = ours.slowest;
    double referenceBest = theirs.fastest, referenceWorst = theirs.slowest;

    std::printf("MixFx full chain (EQ, compressor, delay, reverb, limiter; stereo, 44.1 kHz, %d-sample blocks), %d passes of %.0f s\n",
                blockSize, passes, secondsPerPass);
    std::printf("  MixFx:                      best %.0fx real time, worst %.0fx (target 300x)\n", ourBest, ourWorst);
    std::printf("  JUCE reverb + 4x limiter:   best %.0fx real time, worst %.0fx (measured at about 180x when the target was set)\n",
                referenceBest, referenceWorst);
    std::printf("  MixFx / reference: %.2f (the target asks for 300 / 180 = 1.67)\n", ourBest / referenceBest);
    std::printf("  compressor GR %.2f dB, limiter GR %.2f dB, checksum %.4f\n", static_cast<double>(fx.compGainReductionDb.load()),
                static_cast<double>(fx.limiterGainReductionDb.load()), static_cast<double>(checksum));
    return 0;
}
