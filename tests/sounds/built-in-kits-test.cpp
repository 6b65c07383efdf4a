/*
 * Tests the drum kits found in the Resources folder through DrumKitLibrary, which maps
 * "style|role" keys to decoded samples. A library is built on a calibration store, which supplies
 * the tuning of the 808s, and is then filled by ensureKitsLoaded. It either decodes all kits at
 * that point or keeps them pending until they are needed, and both ways must lead to the same
 * samples. Its maps are read while holding its lock.
 */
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
            // The path shows that the sample is the style's own and was not borrowed from a
            // fallback kit.
            EXPECT_TRUE(sample.path.contains(juce::String("/Kits/") + style.id + "/")) << sample.path;
        }
        EXPECT_EQ(findBuiltInSample(style.id, "808", library).rootNote, 36) << style.id;
    }

    Arrangement song;
    song.family = "trap";
    song.kitId = "trap-modern";
    // The seed is fixed so that every run chooses the same samples.
    song.seed = 20240611;
    // The lock is already held here. A juce::CriticalSection can be entered again by the thread
    // that owns it, so locking inside the call does not deadlock.
    chooseSongKit(song, library);
    const auto& samples = library.songKit.samples;
    EXPECT_EQ(samples.count("kick"), 1u);
    // A song may get its backbeat from either sound, so one of the two is enough.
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
    // Without a minimum of ten samples per style, the loop below would pass on an empty library.
    ASSERT_GE(library.builtInSamples.size(), kitStyles().size() * 10);
    for (const auto& [key, sample] : library.builtInSamples)
    {
        const double seconds = sample.audio->getNumSamples() / sample.sampleRate;
        // Searches within the key instead of at its end, so that numbered variants of a role, such
        // as "hat_closed_2", are held to the limit too.
        if (key.contains("|hat_closed") || key.contains("|hat_pedal"))
        {
            EXPECT_LE(seconds, 0.55) << key;
        }
        // Each channel is checked by itself. The limit is a peak of 0.78, with a little room for
        // rounding.
        for (int channel = 0; channel < sample.audio->getNumChannels(); ++channel)
            EXPECT_LE(sample.audio->getMagnitude(channel, 0, sample.audio->getNumSamples()), 0.7801f) << key;
    }
}

TEST(BuiltInKits, eachKitCarriesTheTuningsThatMeasuringItsHitsGives)
{
    Eight08CalibrationStore calibration;
    DrumKitLibrary loaded { calibration };
    loaded.ensureKitsLoaded();
    // This library is not filled by ensureKitsLoaded. It opens each file by its path through
    // loadKitSample and so provides the measured values to compare with.
    DrumKitLibrary measuring { calibration };
    const juce::ScopedLock guard(loaded.lock);
    const juce::ScopedLock measuringGuard(measuring.lock);
    int compared = 0;
    for (const auto& [key, sample] : loaded.builtInSamples)
    {
        // The 808s take their tuning from the calibration store, which has a test of its own
        // below.
        if (key.endsWith("|808"))
            continue;
        // The tuning must really be stored beside the kit. Otherwise both sides could have been
        // measured, and the comparison would prove nothing.
        ASSERT_NE(readKitTunings(juce::File(sample.path).getParentDirectory()).find(juce::File(sample.path)), nullptr) << key;
        const LoadedSample measured = measuring.loadKitSample(sample.path);
        EXPECT_EQ(sample.tuned, measured.tuned) << key;
        EXPECT_EQ(sample.rootNote, measured.rootNote) << key;
        EXPECT_EQ(sample.fineTuneCents, measured.fineTuneCents) << key;
        ++compared;
    }
    // Counts the comparisons, so that a library with few or no samples cannot pass.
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
        // The profile is looked up by the full path of the file, so the same path has to be built
        // here as the library uses.
        const Eight08Profile profile = lookupEight08Profile(calibration, file.getFullPathName());
        EXPECT_EQ(profile.source, "default") << style.id;
        EXPECT_EQ(profile.path, file.getFullPathName()) << "each kit's 808 has a profile of its own";
        EXPECT_EQ(profile.rootNote, 36) << style.id;
        const LoadedSample sample = findBuiltInSample(style.id, "808", library);
        EXPECT_TRUE(sample.tuned) << style.id;
        // The sample must carry the profile's tuning and its usable range, not values measured
        // from the audio.
        EXPECT_FLOAT_EQ(sample.fineTuneCents, profile.fineTuneCents) << style.id;
        EXPECT_EQ(sample.usableLow, profile.usableLow) << style.id;
        EXPECT_EQ(sample.usableHigh, profile.usableHigh) << style.id;
    }
}


namespace
{
// Compares origin, tuning, length and the peak of the first channel, not every sample value. The
// failed assertion for missing audio leaves just this helper, before the audio is used, and the
// calling test goes on.
void expectSameSample(const LoadedSample& decodedOnDemand, const LoadedSample& loaded, const juce::String& what)
{
    ASSERT_TRUE(decodedOnDemand.hasAudio()) << what;
    EXPECT_EQ(decodedOnDemand.path, loaded.path) << what;
    EXPECT_EQ(decodedOnDemand.rootNote, loaded.rootNote) << what;
    EXPECT_FLOAT_EQ(decodedOnDemand.fineTuneCents, loaded.fineTuneCents) << what;
    EXPECT_EQ(decodedOnDemand.audio->getNumSamples(), loaded.audio->getNumSamples()) << what;
    EXPECT_FLOAT_EQ(decodedOnDemand.audio->getMagnitude(0, 0, loaded.audio->getNumSamples()),
                    loaded.audio->getMagnitude(0, 0, loaded.audio->getNumSamples()))
        << what;
}
// A library loaded whole beside one that decodes on demand, on one calibration store.
struct BuiltInKitLibraries
{
    // Members are built in the order they are declared, so the store has to stand before the two
    // libraries that are built on it.
    Eight08CalibrationStore calibration;
    DrumKitLibrary loaded { calibration };
    DrumKitLibrary onDemand { calibration };

    BuiltInKitLibraries()
    {
        loaded.ensureKitsLoaded();
        // Must come before ensureKitsLoaded, which would otherwise decode every kit at once and
        // leave nothing pending.
        onDemand.decodeBuiltInKitsOnDemand();
        onDemand.ensureKitsLoaded();
    }
};
} // namespace

TEST(BuiltInKits, aLibraryThatDecodesOnDemandChoosesEverySongKitAFullLoadChooses)
{
    BuiltInKitLibraries libraries;
    auto& loaded = libraries.loaded;
    auto& onDemand = libraries.onDemand;
    {
        // This scope gives the lock back before the song kits are chosen. Up to here every style
        // is waiting and nothing is decoded.
        const juce::ScopedLock guard(onDemand.lock);
        ASSERT_EQ(onDemand.pendingBuiltInKits.size(), kitStyles().size());
        EXPECT_TRUE(onDemand.builtInSamples.empty());
    }

    // Every kit style, and a kit the program does not ship, whose roles come from the fallback kits.
    std::vector<juce::String> kits { "no-such-kit" };
    for (const auto& style : kitStyles())
        kits.push_back(style.id);
    for (const auto& kitId : kits)
        for (const int seed : { 1, 20240611 })
        {
            Arrangement song;
            song.family = "trap";
            song.kitId = kitId;
            song.seed = seed;
            chooseSongKit(song, loaded);
            // Choosing has to decode the pending kits it needs, since nothing else in this test
            // does so.
            chooseSongKit(song, onDemand);
            const juce::ScopedLock guard(onDemand.lock);
            const juce::ScopedLock loadedGuard(loaded.lock);
            // Equal counts together with the lookup of each role below mean that both kits hold
            // the same roles, none missing and none extra.
            ASSERT_EQ(onDemand.songKit.samples.size(), loaded.songKit.samples.size()) << kitId;
            for (const auto& [role, sample] : loaded.songKit.samples)
            {
                const auto chosen = onDemand.songKit.samples.find(role);
                ASSERT_NE(chosen, onDemand.songKit.samples.end()) << kitId << " " << role;
                expectSameSample(chosen->second, sample, kitId + " " + role);
            }
        }
}

TEST(BuiltInKits, playbackPicksNothingFromKitsThatWaitAndEverythingOnceTheyAreDecoded)
{
    BuiltInKitLibraries libraries;
    auto& loaded = libraries.loaded;
    auto& onDemand = libraries.onDemand;
    {
        const juce::ScopedLock guard(onDemand.lock);
        // Decodes one kit and leaves the others waiting, so the lookups below meet a mix of both
        // states.
        onDemand.decodeBuiltInKit("house-modern");
        // The trap kit waits, so the house kit, a later fallback, must not stand in for it.
        EXPECT_EQ(findBuiltInKitSampleWithFallbacks(onDemand, "trap-modern", "kick", 3), nullptr);
        // An unknown kit has no samples of its own, and a kit ahead of the house kit in the
        // fallback order is still waiting. The answer is null and not the later kit, whose sound
        // would change once the earlier one arrives.
        EXPECT_EQ(findBuiltInKitSampleWithFallbacks(onDemand, "no-such-kit", "kick", 3), nullptr);
        ASSERT_NE(findBuiltInKitSampleWithFallbacks(onDemand, "house-modern", "kick", 3), nullptr);
    }

    // From here on no kit is pending, so playback lookups must agree with the full load in every
    // case.
    onDemand.decodePendingBuiltInKits();
    const juce::ScopedLock guard(onDemand.lock);
    const juce::ScopedLock loadedGuard(loaded.lock);
    EXPECT_TRUE(onDemand.pendingBuiltInKits.empty());
    ASSERT_EQ(onDemand.builtInSamples.size(), loaded.builtInSamples.size());
    for (const auto& [key, sample] : loaded.builtInSamples)
    {
        const auto decoded = onDemand.builtInSamples.find(key);
        ASSERT_NE(decoded, onDemand.builtInSamples.end()) << key;
        expectSameSample(decoded->second, sample, key);
    }
    for (const juce::String kit : { "house-modern", "no-such-kit", "lofi-retro" })
        for (const char* role : { "kick", "snare", "hat_tick", "hat_ride", "808" })
        {
            const auto* picked = findBuiltInKitSampleWithFallbacks(onDemand, kit, role, 7);
            const auto* expected = findBuiltInKitSampleWithFallbacks(loaded, kit, role, 7);
            // A role may be absent from both libraries, which counts as agreement. The assertion
            // also makes sure that expected is set whenever picked is.
            ASSERT_EQ(picked == nullptr, expected == nullptr) << kit << " " << role;
            if (picked != nullptr)
                expectSameSample(*picked, *expected, kit + " " + role);
        }
}
