/*
 * Checks that writeReplacementWav stores a stereo buffer as a 24-bit file with the right length
 * and rate, and that a failed write reports false and leaves nothing extra in the folder.
 */
#include "instrument-service/replacement-wav.h"

#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(ReplacementWav, writesA24BitStereoFileOfExactlyTheFramesGiven)
{
    const auto folder = sandbox::freshFolder("wav");
    juce::AudioBuffer<float> audio(2, 777);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        audio.setSample(0, i, 0.5f * std::sin(0.05f * (float) i));
        audio.setSample(1, i, -0.25f);
    }
    ASSERT_TRUE(writeReplacementWav(folder.getChildFile("out.wav"), audio, 22050.0));

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& read = wav.audio;
    EXPECT_EQ(read.getNumChannels(), 2);
    EXPECT_EQ(read.getNumSamples(), 777);
    EXPECT_EQ(wav.rate, 22050.0);
    EXPECT_EQ(wav.bitsPerSample, 24);
    // One step of 24-bit audio is about 1.2e-7, so the tolerance allows for rounding but would
    // reveal 16-bit samples.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_NEAR(read.getSample(channel, i), audio.getSample(channel, i), 1.0e-6);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(ReplacementWav, failsWithoutLeavingAFileWhenTheTargetCannotBeReplaced)
{
    const auto folder = sandbox::freshFolder("wav-blocked");
    // A folder with content stands where the file should go, so the replacement must fail; the
    // count of one below is that folder.
    folder.getChildFile("out.wav").getChildFile("inside").create();
    juce::AudioBuffer<float> audio(2, 10);
    audio.clear();
    EXPECT_FALSE(writeReplacementWav(folder.getChildFile("out.wav"), audio, 44100.0));
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}
