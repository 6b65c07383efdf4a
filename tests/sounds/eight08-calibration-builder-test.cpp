/*
 * Exercises the path from audio on disk to a usable calibration: synthetic tones are written as
 * WAV files under a Kits folder, measured, saved as JSON, loaded into a store and looked up again.
 * The measured profiles carry paths relative to the resources folder, while lookups use the full
 * path, so the tests cover that mapping as well as the pitch result. Files without a usable pitch
 * are reported through a separate list.
 */
#include "sounds/eight08-calibration-builder.h"

#include "support/sandbox.h"
#include "wav-fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Takes a fractional MIDI note so that a test can detune a tone by a known amount: 33.0 gives 440
// * 2^(-3) = 55 Hz, and 38.3 lies 30 cents above note 38.
wavfixtures::Tone eight08Tone(double midiNote, double seconds)
{
    wavfixtures::Tone tone;
    tone.frequency = 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
    tone.seconds = seconds;
    tone.peak = 0.8f;
    return tone;
}
} // namespace

TEST(Eight08CalibrationBuilder, builtInEight08sAreMeasuredAndFoundByTheirInstalledPaths)
{
    const juce::File resources = sandbox::freshFolder("calibration-built").getChildFile("Resources");
    const juce::File kits = resources.getChildFile("Kits");
    const juce::File low = kits.getChildFile("style-a").getChildFile("808.wav");
    const juce::File high = kits.getChildFile("style-b").getChildFile("808_2.wav");
    const juce::File shortOne = kits.getChildFile("style-b").getChildFile("808_3.wav");
    ASSERT_TRUE(wavfixtures::write(low, eight08Tone(33.0, 1.5)));
    ASSERT_TRUE(wavfixtures::write(high, eight08Tone(38.3, 1.5)));
    ASSERT_TRUE(wavfixtures::write(shortOne, eight08Tone(40.0, 0.3)));
    // A pitched file whose name lacks 808, so selection has to come from the name and not from the
    // sound.
    ASSERT_TRUE(wavfixtures::write(kits.getChildFile("style-a").getChildFile("kick.wav"), eight08Tone(30.0, 0.5)));

    juce::StringArray unmeasured;
    const auto profiles = measureBuiltInEight08s(kits, resources, unmeasured);
    EXPECT_TRUE(unmeasured.isEmpty()) << unmeasured.joinIntoString(", ");
    // Must stop the test on failure, because the next line indexes the first profile.
    ASSERT_EQ(profiles.size(), 3u) << "only the 808 files, the short one through the loaders' windows";
    EXPECT_EQ(profiles[0].path, "Kits/style-a/808.wav");

    const juce::File shipped = resources.getChildFile("Eight08Calibration").getChildFile("defaults.json");
    ASSERT_TRUE(writeEight08CalibrationFile(shipped, profiles));
    Eight08CalibrationStore store;
    loadEight08CalibrationFile(store, shipped, true);

    const Eight08Profile a = lookupEight08Profile(store, low.getFullPathName());
    EXPECT_EQ(a.source, "default");
    EXPECT_FLOAT_EQ(a.confidence, 0.5f);
    EXPECT_EQ(a.rootNote, 33);
    EXPECT_NEAR(a.fineTuneCents, 0.0f, 3.0f);
    // The usable range reaches one octave to each side of the root: 33 - 12 = 21 and 33 + 12 = 45.
    EXPECT_EQ(a.usableLow, 21);
    EXPECT_EQ(a.usableHigh, 45);

    const Eight08Profile b = lookupEight08Profile(store, high.getFullPathName());
    EXPECT_EQ(b.rootNote, 38);
    EXPECT_NEAR(b.fineTuneCents, 30.0f, 3.0f);
    // The file stores a path relative to the resources folder, yet the returned profile carries
    // the full path that was asked for.
    EXPECT_EQ(b.path, high.getFullPathName());
    EXPECT_EQ(lookupEight08Profile(store, shortOne.getFullPathName()).rootNote, 40);
}

TEST(Eight08CalibrationBuilder, an808WithoutASteadyPitchIsNamedAndLeftOut)
{
    const juce::File kits = sandbox::freshFolder("calibration-unmeasured").getChildFile("Kits");
    wavfixtures::Tone silence = eight08Tone(36.0, 1.0);
    // Zero peak keeps the file a valid WAV of normal length, so only the absent pitch can exclude
    // it.
    silence.peak = 0.0f;
    const juce::File silent = kits.getChildFile("style").getChildFile("808.wav");
    ASSERT_TRUE(wavfixtures::write(silent, silence));

    juce::StringArray unmeasured;
    EXPECT_TRUE(measureBuiltInEight08s(kits, kits.getParentDirectory(), unmeasured).empty());
    EXPECT_EQ(unmeasured, juce::StringArray(silent.getFullPathName()));
}
