#include "sounds/kit-sample-choice.h"
#include "sounds/kit-styles.h"
#include "sounds/kit-tunings.h"

#include <gtest/gtest.h>

// These run on the kits the build converted into the Resources folder.
TEST(BuiltInKits, everyKitStyleLoadsAndATrapSongGetsKickSnareAndClosedHat)
{
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    const juce::ScopedLock guard(library.lock);
    for (const auto& style : kitStyles())
    {
        for (const char* role : {"kick", "snare", "clap", "hat_closed", "hat_open", "808"})
        {
            const LoadedSample sample = pickBuiltInKitSample(3, style.id, role, library);
            ASSERT_TRUE(sample.hasAudio()) << style.id << " " << role;
            EXPECT_TRUE(sample.path.contains(juce::String("/Kits/") + style.id + "/")) << sample.path;
        }
        EXPECT_EQ(findBuiltInSample(style.id, "808", library).rootNote, 36) << style.id;
    }

    Arrangement song;
    song.family = "trap";
    song.kitId = "trap-modern";
    song.seed = 20240611;
    chooseSongKit(song, library);
    const auto& samples = library.songKit.samples;
    EXPECT_EQ(samples.count("kick"), 1u);
    EXPECT_TRUE(samples.count("snare") == 1u || samples.count("clap") == 1u);
    EXPECT_EQ(samples.count("hat_closed"), 1u);
    for (const auto& [role, sample] : samples)
        EXPECT_TRUE(sample.path.contains("/Kits/trap-modern/")) << role << " " << sample.path;
}

TEST(BuiltInKits, closedHatsStayShortAndEverySampleIsLevelLimited)
{
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    const juce::ScopedLock guard(library.lock);
    ASSERT_GE(library.builtInSamples.size(), kitStyles().size() * 10);
    for (const auto& [key, sample] : library.builtInSamples)
    {
        const double seconds = sample.audio->getNumSamples() / sample.sampleRate;
        if (key.contains("|hat_closed") || key.contains("|hat_pedal"))
        {
            EXPECT_LE(seconds, 0.55) << key;
        }
        for (int channel = 0; channel < sample.audio->getNumChannels(); ++channel)
            EXPECT_LE(sample.audio->getMagnitude(channel, 0, sample.audio->getNumSamples()), 0.7801f) << key;
    }
}

TEST(BuiltInKits, eachKitCarriesTheTuningsThatMeasuringItsHitsGives)
{
    Eight08CalibrationStore calibration;
    DrumKitLibrary loaded { calibration };
    loaded.ensureKitsLoaded();
    DrumKitLibrary measuring { calibration };
    const juce::ScopedLock guard(loaded.lock);
    const juce::ScopedLock measuringGuard(measuring.lock);
    int compared = 0;
    for (const auto& [key, sample] : loaded.builtInSamples)
    {
        if (key.endsWith("|808"))
            continue;
        ASSERT_NE(readKitTunings(juce::File(sample.path).getParentDirectory()).find(juce::File(sample.path)), nullptr) << key;
        const LoadedSample measured = measuring.loadKitSample(sample.path);
        EXPECT_EQ(sample.tuned, measured.tuned) << key;
        EXPECT_EQ(sample.rootNote, measured.rootNote) << key;
        EXPECT_EQ(sample.fineTuneCents, measured.fineTuneCents) << key;
        ++compared;
    }
    EXPECT_GE(compared, (int) kitStyles().size() * 10);
}

TEST(BuiltInKits, everyBuiltIn808IsTunedFromTheShippedCalibration)
{
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    library.ensureKitsLoaded();
    const juce::ScopedLock guard(library.lock);
    for (const auto& style : kitStyles())
    {
        const juce::File file = builtInKitsFolder().getChildFile(style.id).getChildFile("808.wav");
        const Eight08Profile profile = lookupEight08Profile(calibration, file.getFullPathName());
        EXPECT_EQ(profile.source, "default") << style.id;
        EXPECT_EQ(profile.path, file.getFullPathName()) << "each kit's 808 has a profile of its own";
        EXPECT_EQ(profile.rootNote, 36) << style.id;
        const LoadedSample sample = findBuiltInSample(style.id, "808", library);
        EXPECT_TRUE(sample.tuned) << style.id;
        EXPECT_FLOAT_EQ(sample.fineTuneCents, profile.fineTuneCents) << style.id;
        EXPECT_EQ(sample.usableLow, profile.usableLow) << style.id;
        EXPECT_EQ(sample.usableHigh, profile.usableHigh) << style.id;
    }
}

