// A drum hit moved off its own rate (to the song's key) keeps its sound: the partials move,
// and no tone of the resampling's own appears in the top octaves.

#include "engine/engine-voice.h"
#include "engine/voice-renderers.h"
#include "voice-test-setup.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace voicetest;

namespace
{
constexpr int kFftOrder = 13;
constexpr int kFftSize = 1 << kFftOrder;
constexpr double kToneHz = 3000.0;

std::shared_ptr<juce::AudioBuffer<float>> sineSample(double hz, int frames)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio->setSample(c, i, (float) (0.5 * std::sin(6.283185307179586 * hz * i / rate)));
    return audio;
}

/** Magnitudes of the left channel from a Blackman-Harris window starting at a sample. */
std::vector<double> spectrum(const juce::AudioBuffer<float>& audio, int from)
{
    // The JUCE transform works in place and needs a buffer of twice its size; the second half is
    // workspace.
    std::vector<float> data(2 * kFftSize, 0.0f);
    for (int i = 0; i < kFftSize; ++i)
    {
        const double x = 6.283185307179586 * i / (kFftSize - 1);
        // The side lobes of this window lie some 92 dB down, so leakage from the tone itself stays
        // well under the -70 dB limit of the test.
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        data[(size_t) i] = (float) (window * audio.getSample(0, from + i));
    }
    juce::dsp::FFT fft(kFftOrder);
    fft.performFrequencyOnlyForwardTransform(data.data());
    return { data.begin(), data.begin() + kFftSize / 2 };
}

double loudestBetween(const std::vector<double>& magnitudes, double lowHz, double highHz)
{
    // At 44.1 kHz a bin is about 5.4 Hz wide.
    const double binHz = rate / kFftSize;
    double loudest = 0.0;
    for (int bin = (int) (lowHz / binHz); bin <= (int) (highHz / binHz) && bin < (int) magnitudes.size(); ++bin)
        loudest = std::max(loudest, magnitudes[(size_t) bin]);
    return loudest;
}
} // namespace

TEST(DrumSamplePitchShift, AHitMovedUpOrDownAddsNoToneInTheTopOctaves)
{
    for (double semitones : { -6.0, -5.0, 4.0, 6.0 })
    {
        SCOPED_TRACE(testing::Message() << semitones << " semitones");
        // Six semitones up give 1.414 and move the 3000 Hz tone to about 4243 Hz; six down give
        // 0.707 and 2121 Hz.
        const double shift = std::exp2(semitones / 12.0);
        EngineVoice voice;
        startSampleVoice(voice, voicekind::snare, 1, sineSample(kToneHz, 44100), 0.9, 0.8);
        voice.rate = voice.targetRate = shift;
        uint64_t noise = 1;
        const juce::AudioBuffer<float> out = renderAlone(voice, noise, 4096 + kFftSize);
        // Starts 4096 samples in, past the hit's onset, whose change of level would spread the
        // tone over other bins.
        const auto magnitudes = spectrum(out, 4096);

        const double tone = loudestBetween(magnitudes, 0.95 * kToneHz * shift, 1.05 * kToneHz * shift);
        // Even twice the highest moved tone, about 8485 Hz, lies below this band, so a tone found
        // here does not come from the sine or its octave.
        const double topOctaves = loudestBetween(magnitudes, 9000.0, 21000.0);
        EXPECT_LT(20.0 * std::log10(topOctaves / tone), -70.0);
    }
}
