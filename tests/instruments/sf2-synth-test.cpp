#include "instruments/sf2-synth.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<sf2::Synthesiser> sineSynth(const test_fonts::Options& options = {})
{
    const auto image = sf2::writeFont(test_fonts::sineFont(options));
    juce::String error;
    auto font = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::standard, error);
    EXPECT_NE(font, nullptr) << error;
    auto synth = std::make_unique<sf2::Synthesiser>(font);
    synth->setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, 0.0f);
    return synth;
}

std::vector<float> renderFrames(sf2::Synthesiser& synth, int frames)
{
    std::vector<float> out(2 * (size_t) frames);
    for (int done = 0; done < frames; done += 256)
        synth.render(out.data() + 2 * done, std::min(256, frames - done));
    return out;
}

double leftRms(const std::vector<float>& out, int start, int count)
{
    double sum = 0;
    for (int i = start; i < start + count; ++i)
        sum += (double) out[2 * (size_t) i] * out[2 * (size_t) i];
    return std::sqrt(sum / count);
}

// Frequency from the mean distance of rising zero crossings.
double zeroCrossingFrequency(const std::vector<float>& out, int start, int count, double rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = start + 1; i < start + count; ++i)
    {
        const auto a = out[2 * (size_t) (i - 1)], b = out[2 * (size_t) i];
        if (a < 0 && b >= 0)
        {
            const auto at = i - 1 + a / (a - b);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings * rate / (last - first);
}
} // namespace

TEST(Sf2Synthesiser, keyAndRootSetThePitch)
{
    auto synth = sineSynth();
    for (int key : { 57, 69, 76 })
    {
        synth->reset();
        synth->noteOn(0, key, 1.0f);
        const auto out = renderFrames(*synth, 22050);
        const auto expected = 441.0 * std::exp2((key - test_fonts::kRootKey) / 12.0);
        const auto measured = zeroCrossingFrequency(out, 2000, 20000, 44100.0);
        EXPECT_NEAR(1200.0 * std::log2(measured / expected), 0.0, 1.0) << key;
    }
}

TEST(Sf2Synthesiser, noteOnStampsItsSerialOnEveryVoiceItStarts)
{
    auto synth = sineSynth();
    const auto first = synth->nextNoteOnSerial();
    EXPECT_TRUE(synth->noteOn(0, 60, 1.0f));
    EXPECT_EQ(synth->nextNoteOnSerial(), first + 1);
    EXPECT_TRUE(synth->noteOn(0, 64, 1.0f));
    EXPECT_EQ(synth->voiceNoteOnSerial(0), first);
    EXPECT_EQ(synth->voiceNoteOnSerial(1), first + 1);
    EXPECT_FALSE(synth->noteOn(5, 64, 1.0f));
    EXPECT_FALSE(synth->noteOn(0, 64, 0.0f));
    EXPECT_EQ(synth->activeVoiceCount(), 2);
}

TEST(Sf2Synthesiser, voiceLimitStealsTheOldestVoice)
{
    auto synth = sineSynth();
    synth->setVoiceLimit(4);
    for (int key = 40; key < 50; ++key)
        synth->noteOn(0, key, 1.0f);
    EXPECT_EQ(synth->activeVoiceCount(), 4);
    EXPECT_EQ(synth->voiceCapacity(), 4);
}

TEST(Sf2Synthesiser, attenuationRuleScalesGenerator48)
{
    struct Case
    {
        sf2::AttenuationRule rule;
        int centibels;
        double expectedDb;
    };
    const Case cases[] = { { sf2::AttenuationRule::standard, 60, -6.0 },
                           { sf2::AttenuationRule::tenthScale, 600, -6.0 },
                           { sf2::AttenuationRule::tenthScale, 1440, -14.4 },
                           { sf2::AttenuationRule::tenthScale, 5000, -14.4 } };
    for (const auto& c : cases)
    {
        test_fonts::Options options;
        options.attenuationCentibels = c.centibels;
        juce::String error;
        const auto image = sf2::writeFont(test_fonts::sineFont(options));
        auto font = sf2::loadFontData(image.getData(), image.getSize(), c.rule, error);
        ASSERT_NE(font, nullptr);
        EXPECT_NEAR(font->regions[0].attenuationDb, -c.expectedDb, 1e-4);
    }
}

TEST(Sf2Synthesiser, globalAndVoiceGainsAreDecibels)
{
    auto reference = sineSynth();
    reference->noteOn(0, 69, 1.0f);
    const auto base = leftRms(renderFrames(*reference, 8192), 4096, 4096);

    auto quieter = sineSynth();
    quieter->setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, -6.0f);
    quieter->noteOn(0, 69, 1.0f);
    quieter->addVoiceGainDb(0, -3.0f);
    const auto level = leftRms(renderFrames(*quieter, 8192), 4096, 4096);
    EXPECT_NEAR(20.0 * std::log10(level / base), -9.0, 0.05);
}

TEST(Sf2Synthesiser, noteOffReleasesAndResetCutsAtOnce)
{
    auto synth = sineSynth();
    synth->noteOn(0, 69, 1.0f);
    renderFrames(*synth, 4096);
    synth->noteOff(0, 68);
    EXPECT_GT(leftRms(renderFrames(*synth, 1024), 0, 1024), 0.01);
    synth->noteOff(0, 69);
    const auto tail = renderFrames(*synth, 44100);
    EXPECT_GT(leftRms(tail, 0, 1024), 0.01);
    EXPECT_LT(leftRms(tail, 40000, 4000), 1e-5);
    EXPECT_EQ(synth->activeVoiceCount(), 0);

    synth->noteOn(0, 69, 1.0f);
    renderFrames(*synth, 1024);
    synth->reset();
    EXPECT_EQ(synth->activeVoiceCount(), 0);
    EXPECT_EQ(leftRms(renderFrames(*synth, 256), 0, 256), 0.0);
}

TEST(Sf2Synthesiser, copiesShareTheFontAndOwnTheirVoices)
{
    auto master = sineSynth();
    master->setVoiceLimit(8);
    auto copy = master->copy();
    EXPECT_EQ(&copy->font(), &master->font());
    EXPECT_EQ(copy->voiceCapacity(), 8);
    copy->noteOn(0, 60, 1.0f);
    EXPECT_EQ(copy->activeVoiceCount(), 1);
    EXPECT_EQ(master->activeVoiceCount(), 0);
}

TEST(Sf2Synthesiser, lowPassDampsHighNotes)
{
    auto open = sineSynth();
    test_fonts::Options closed;
    closed.filterCutoffCents = 6000; // about 260 Hz
    auto filtered = sineSynth(closed);
    open->noteOn(0, 93, 1.0f);
    filtered->noteOn(0, 93, 1.0f);
    const auto openLevel = leftRms(renderFrames(*open, 8192), 4096, 4096);
    const auto filteredLevel = leftRms(renderFrames(*filtered, 8192), 4096, 4096);
    EXPECT_LT(20.0 * std::log10(filteredLevel / openLevel), -30.0);
}
