#include "engine/fx-presets.h"
#include "engine/mix-fx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

// One fully switched-on insert chain (all five stages, stereo, 44.1 kHz, 512-sample blocks)
// on a drum-like test signal, timed against the audio it renders.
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
    fx.setTempo(140.0f);
}
} // namespace

int main()
{
    MixFx fx;
    fx.prepare(blockSize, sampleRate);
    switchEverythingOn(fx);

    juce::AudioBuffer<float> buffer(2, blockSize);
    uint32_t seed = 1;
    int64_t position = 0;
    int blocks = static_cast<int>(secondsPerPass * sampleRate / blockSize);

    for (int warmUp = 0; warmUp < 200; ++warmUp)
    {
        fillSignal(buffer, seed, position);
        fx.process(buffer);
    }

    // Several passes, reporting the fastest and the slowest, so that other work on the
    // machine shows up as a spread instead of a wrong figure.
    double audioSeconds = static_cast<double>(blocks) * blockSize / sampleRate;
    double fastest = 0.0, slowest = 1e30;
    float checksum = 0.0f;
    for (int pass = 0; pass < passes; ++pass)
    {
        double processSeconds = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            fillSignal(buffer, seed, position);
            auto start = std::chrono::steady_clock::now();
            fx.process(buffer);
            processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            checksum += buffer.getSample(0, 0);
        }
        double ratio = audioSeconds / processSeconds;
        fastest = std::max(fastest, ratio);
        slowest = std::min(slowest, ratio);
    }

    std::printf("MixFx full chain (EQ, compressor, delay, reverb, limiter; stereo, 44.1 kHz, %d-sample blocks)\n", blockSize);
    std::printf("  %d passes of %.0f s of audio: best %.0fx real time, worst %.0fx (target 300x; JUCE reverb + 4x limiter chain ~180x)\n",
                passes, audioSeconds, fastest, slowest);
    std::printf("  compressor GR %.2f dB, limiter GR %.2f dB, checksum %.4f\n", static_cast<double>(fx.compGainReductionDb.load()),
                static_cast<double>(fx.limiterGainReductionDb.load()), static_cast<double>(checksum));
    return 0;
}
