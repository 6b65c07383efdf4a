#pragma once

#include "fx/mix-fx.h"

#include <cmath>
#include <functional>

// Signals and measurements shared by the insert-chain tests.
namespace fxtest
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr double pi = 3.14159265358979323846;

inline float db(float linear)
{
    return 20.0f * std::log10(std::max(linear, 1e-12f));
}

/** Switches off every stage after the equaliser. */
inline void switchOffAllButEq(MixFx& fx)
{
    fx.setCompressor(true, 0.0f, 1.0f, 8.0f, 150.0f, 0.0f, 0.0f, 1.0f);
    DelaySettings delay;
    delay.bypass = true;
    fx.setDelay(delay);
    ReverbSettings reverb;
    reverb.bypass = true;
    fx.setReverb(reverb);
    LimiterSettings limiter;
    limiter.bypass = true;
    fx.setLimiter(limiter);
}

/** A chain with every stage switched off, so that one stage can be switched on alone. */
inline void switchAllOff(MixFx& fx)
{
    fx.setEq(ParametricEqState { false, 0, {} });
    switchOffAllButEq(fx);
}

inline void prepareQuiet(MixFx& fx, int blockSize = block)
{
    switchAllOff(fx);
    fx.prepare(blockSize, rate);
}

/** Runs a generator through the chain block by block; the generator gets the sample index
    and the channel, the sink gets the index and the processed left and right samples. */
inline void run(MixFx& fx, int totalSamples, const std::function<float(int, int)>& source,
                const std::function<void(int, float, float)>& sink, int channels = 2, int blockSize = block)
{
    juce::AudioBuffer<float> buffer(channels, blockSize);
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        int count = std::min(blockSize, totalSamples - start);
        buffer.setSize(channels, count, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int n = 0; n < count; ++n)
                buffer.setSample(ch, n, source(start + n, ch));
        fx.process(buffer);
        for (int n = 0; n < count; ++n)
            sink(start + n, buffer.getSample(0, n), channels > 1 ? buffer.getSample(1, n) : buffer.getSample(0, n));
    }
}

/** The loudest sample either side gives while the chain is fed silence. */
inline float loudestOverSilence(MixFx& fx, int samples)
{
    float loudest = 0.0f;
    run(fx, samples, [](int, int) { return 0.0f; }, [&](int, float l, float r) { loudest = std::max({ loudest, std::abs(l), std::abs(r) }); });
    return loudest;
}

inline std::function<float(int, int)> sine(double hz, float amplitude)
{
    return [hz, amplitude](int n, int) { return amplitude * static_cast<float>(std::sin(2.0 * pi * hz * n / rate)); };
}

inline std::function<float(int, int)> impulse(int at = 0, float value = 1.0f, int onlyChannel = -1)
{
    return [=](int n, int ch) { return (n == at && (onlyChannel < 0 || ch == onlyChannel)) ? value : 0.0f; };
}

/** Level in dB of a steady sine through the chain, measured as the peak over the last part. */
inline float sineGainDb(MixFx& fx, double hz, float amplitude = 0.25f)
{
    int total = static_cast<int>(rate * 0.5);
    float peak = 0.0f;
    run(fx, total, sine(hz, amplitude), [&](int n, float l, float) {
        if (n > total / 2)
            peak = std::max(peak, std::abs(l));
    });
    return db(peak / amplitude);
}
} // namespace fxtest
