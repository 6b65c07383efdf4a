/*
 * Plays the same notes through the SF2 synthesiser and through libfluidsynth, then compares pitch
 * and the course of loudness over the first second. Both renderings are folded to one channel and
 * pass through the same measurements, so a bias common to both largely cancels. A constant level
 * difference is accepted; a change in the shape of the envelope is not. The test is skipped when
 * the library or the font is not installed.
 */
#include "bench/fluidsynth-reference.h"
#include "instruments/sf2-synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr const char* kGeneralMidiFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kRate = 44100.0;
constexpr int kFrames = 44100;     // the first second
constexpr int kWindow = 2205;      // 50 ms loudness windows
constexpr double kFloorDb = -50.0; // below the loudest window, envelopes are not compared

std::shared_ptr<const sf2::FontData> generalMidiFont()
{
    // Loaded on the first call and shared by all cases. A failed load stays null for the whole
    // run, which is why the test checks the pointer before renderOurs uses it.
    static const auto font = [] {
        juce::String error;
        return sf2::loadFontData(juce::File(kGeneralMidiFont), sf2::AttenuationRule::standard, error);
    }();
    return font;
}

std::vector<float> mid(const std::vector<float>& interleaved)
{
    // The channels are added without halving. That raises both renderings alike and so drops out
    // of the comparison.
    std::vector<float> out(interleaved.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = interleaved[2 * i] + interleaved[2 * i + 1];
    return out;
}

std::vector<float> renderOurs(int program, int key)
{
    auto font = generalMidiFont();
    // noteOn takes the position in the font's preset list, not the program number, so the position
    // is looked up first.
    int index = -1;
    for (size_t i = 0; i < font->presets.size(); ++i)
        if (font->presets[i].bank == 0 && font->presets[i].program == program)
            index = (int) i;
    EXPECT_GE(index, 0);
    sf2::Synthesiser synth(font);
    synth.setOutput(sf2::OutputMode::stereoInterleaved, kRate, 0.0f);
    synth.noteOn(index, key, 1.0f);
    std::vector<float> out(2 * (size_t) kFrames);
    // 44100 frames make 86 blocks of 512 and a last one of 68. The offset is doubled because the
    // buffer holds left and right samples in turn.
    for (int done = 0; done < kFrames; done += 512)
        synth.render(out.data() + 2 * done, std::min(512, kFrames - done));
    return mid(out);
}

std::vector<float> renderReference(const fluidsynth_reference::Library& library, int program, int key)
{
    fluidsynth_reference::Player player(library, kGeneralMidiFont, kRate, 32);
    EXPECT_TRUE(player.ready());
    // Controller 7 is the MIDI channel volume, set to its maximum before the note starts. Velocity
    // 127 below corresponds to the 1.0f in renderOurs.
    library.controlChange(player.synth, 0, 7, 127);
    library.selectProgram(player.synth, 0, player.fontId, 0, program);
    library.noteOn(player.synth, 0, key, 127);
    std::vector<float> out(2 * (size_t) kFrames);
    for (int done = 0; done < kFrames; done += 512)
        player.render(out.data() + 2 * done, std::min(512, kFrames - done));
    return mid(out);
}

// The fundamental period, from the normalised autocorrelation.
double measuredFrequency(const std::vector<float>& signal, double expectedHz)
{
    // Measures from 0.2 s to 0.4 s, past the start of the note. Samples up to start + length + lag
    // are read, so the largest lag must leave that sum within the signal.
    const int start = kFrames / 5, length = kFrames / 5;
    // Key 60 is 261.63 Hz, a period of about 168.6 frames; the search below then covers lags 75 to
    // 370.
    const auto expectedLag = kRate / expectedHz;
    auto correlation = [&](int lag) {
        double sum = 0, energyA = 0, energyB = 0;
        for (int i = start; i < start + length; ++i)
        {
            sum += (double) signal[(size_t) i] * signal[(size_t) (i + lag)];
            energyA += (double) signal[(size_t) i] * signal[(size_t) i];
            energyB += (double) signal[(size_t) (i + lag)] * signal[(size_t) (i + lag)];
        }
        // Dividing by the energies makes the value independent of level, so a decaying note does
        // not favour short lags. The tiny term avoids dividing zero by zero on silence.
        return sum / std::sqrt(energyA * energyB + 1e-30);
    };
    // Some General MIDI presets sound an octave away from the key, so search two octaves
    // and take the shortest period whose correlation is close to the best one.
    const int lowest = (int) (expectedLag * 0.45), highest = (int) (expectedLag * 2.2);
    std::vector<double> values;
    for (int lag = lowest; lag <= highest; ++lag)
        values.push_back(correlation(lag));
    const auto strongest = *std::max_element(values.begin(), values.end());
    // The strongest lag is the fallback when no inner peak qualifies. Otherwise the loop takes the
    // first peak within 95% of it, since two periods can correlate as well as one and would halve
    // the frequency.
    int best = lowest + (int) (std::max_element(values.begin(), values.end()) - values.begin());
    for (size_t i = 1; i + 1 < values.size(); ++i)
        if (values[i] >= 0.95 * strongest && values[i] >= values[i - 1] && values[i] >= values[i + 1])
        {
            best = lowest + (int) i;
            break;
        }
    const auto before = correlation(best - 1), at = correlation(best), after = correlation(best + 1);
    // Puts a parabola through the three values to find the peak between whole lags. Values 0.90,
    // 1.00 and 0.96 give an offset of 0.21. Near lag 168 a whole frame is about 10 cents, too
    // coarse for the 5 cent limit.
    const auto offset = 0.5 * (before - after) / (before - 2 * at + after);
    return kRate / (best + offset);
}

std::vector<double> loudness(const std::vector<float>& signal)
{
    std::vector<double> levels;
    // One second gives 20 full windows. The small term in the logarithm turns silence into -200 dB
    // instead of minus infinity.
    for (int start = 0; start + kWindow <= kFrames; start += kWindow)
    {
        double sum = 0;
        for (int i = start; i < start + kWindow; ++i)
            sum += (double) signal[(size_t) i] * signal[(size_t) i];
        levels.push_back(10.0 * std::log10(sum / kWindow + 1e-20));
    }
    return levels;
}
} // namespace

TEST(FluidsynthAgreement, pitchAndLoudnessEnvelopeMatchTheReference)
{
    fluidsynth_reference::Library library;
    if (! library.ready() || ! juce::File(kGeneralMidiFont).existsAsFile())
        GTEST_SKIP() << "libfluidsynth or the FluidR3 font is not installed";
    ASSERT_NE(generalMidiFont(), nullptr);

    struct Case
    {
        int program;
        int key;
    };
    const Case cases[] = { { 0, 60 }, { 24, 52 }, { 16, 60 }, { 48, 67 }, { 73, 72 }, { 33, 40 }, { 89, 60 } };
    for (const auto& c : cases)
    {
        const auto ours = renderOurs(c.program, c.key);
        const auto reference = renderReference(library, c.program, c.key);
        const auto expectedHz = 440.0 * std::exp2((c.key - 69) / 12.0);
        const auto ourHz = measuredFrequency(ours, expectedHz);
        const auto referenceHz = measuredFrequency(reference, expectedHz);
        // An octave has 1200 cents; 5 cents at 261.63 Hz are about 0.76 Hz.
        EXPECT_LT(std::abs(1200.0 * std::log2(ourHz / referenceHz)), 5.0)
            << "program " << c.program << " key " << c.key << ": " << ourHz << " Hz against " << referenceHz << " Hz";

        const auto ourLevels = loudness(ours);
        const auto referenceLevels = loudness(reference);
        const auto loudest = *std::max_element(referenceLevels.begin(), referenceLevels.end());
        std::vector<double> differences;
        // The reference alone decides which windows count, so a window where only our rendering
        // falls silent still shows up as a large difference.
        for (size_t w = 0; w < ourLevels.size(); ++w)
            if (referenceLevels[w] > loudest + kFloorDb)
                differences.push_back(ourLevels[w] - referenceLevels[w]);
        ASSERT_FALSE(differences.empty());
        // The mean difference is the accepted gain offset. Differences of 4, 5 and 6 dB give 5,
        // and each then lies within 3 dB of it.
        double offset = 0;
        for (auto d : differences)
            offset += d / (double) differences.size();
        for (size_t w = 0; w < differences.size(); ++w)
            EXPECT_NEAR(differences[w], offset, 3.0) << "program " << c.program << " key " << c.key << " window " << w;
    }
}
