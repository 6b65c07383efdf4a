#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <vector>

// Integrated loudness as broadcast meters give it (ITU-R BS.1770-4, EBU R128): each channel
// K-weighted (a high shelf for the head's effect, then a high pass), mean squares over
// 400 ms blocks every 100 ms, an absolute gate at -70 LUFS and a gate 10 LU under the
// loudness of the blocks that passed it. What a producer reads off a loudness meter for a
// whole file, so levels of stems compare as they are heard, not by their peaks.
namespace loudness
{
inline constexpr double kSilence = -std::numeric_limits<double>::infinity();

struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** The two K-weighting stages at the given rate, from their analogue prototypes. */
inline std::pair<Biquad, Biquad> kWeighting(double sampleRate)
{
    const double pi = juce::MathConstants<double>::pi;
    Biquad shelf;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / sampleRate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    Biquad highPass;
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
    return { shelf, highPass };
}

/** Integrated loudness of the buffer in LUFS; kSilence when no block passes the gates. */
inline double integratedLufs(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int channels = audio.getNumChannels();
    const int samples = audio.getNumSamples();
    const int hop = (int) std::lround(sampleRate * 0.1);
    if (channels == 0 || hop < 1)
        return kSilence;

    // Sum over channels of the K-weighted squares, per 100 ms hop.
    std::vector<double> hopSquares((size_t) (samples / hop), 0.0);
    for (int c = 0; c < channels; ++c)
    {
        auto [shelf, highPass] = kWeighting(sampleRate);
        const float* x = audio.getReadPointer(c);
        for (int i = 0; i < (int) hopSquares.size() * hop; ++i)
        {
            const double y = highPass.process(shelf.process(x[i]));
            hopSquares[(size_t) (i / hop)] += y * y;
        }
    }

    // 400 ms blocks overlapping by three quarters: four hops each.
    const double blockSamples = 4.0 * hop;
    std::vector<double> blockPower;
    for (size_t first = 0; first + 4 <= hopSquares.size(); ++first)
        blockPower.push_back((hopSquares[first] + hopSquares[first + 1] + hopSquares[first + 2] + hopSquares[first + 3])
                             / blockSamples);

    const auto lufsOf = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    const auto gatedMean = [&](double gateLufs) {
        double sum = 0.0;
        int count = 0;
        for (double power : blockPower)
            if (power > 0.0 && lufsOf(power) > gateLufs)
            {
                sum += power;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };
    const double absoluteGated = gatedMean(-70.0);
    if (!(absoluteGated > 0.0))
        return kSilence;
    const double relativeGated = gatedMean(lufsOf(absoluteGated) - 10.0);
    return relativeGated > 0.0 ? lufsOf(relativeGated) : kSilence;
}
} // namespace loudness
