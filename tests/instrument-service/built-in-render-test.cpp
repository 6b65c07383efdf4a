/*
 * Runs the instrument service on render jobs that name a built-in font slot, and judges it by its
 * exit code, its output and the files it leaves. Each test fills its own folder with notes.mid and
 * a job, starts the service and then reads out.wav or the error message. The three cases are a
 * generated sine font, a broken user copy and the real slot file. Fonts put in the user's
 * Instruments folder are seen by the whole program, so they matter beyond the test that wrote
 * them.
 */
#include "instrument-service/part-render.h"
#include "instrument-service/render-job.h"

#include "common/paths.h"
#include "instruments/instrument-slots.h"
#include "instruments/open-instruments.h"
#include "instruments/test-fonts.h"
#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The sine test font goes into the user's Instruments folder as the last slot's file, so
// the real slot files (found after the user's folder) still serve every other slot.
constexpr int kTestFontSlot = 17;
constexpr int kRealFontSlot = instrument_slots::kPiano;

juce::File userInstrumentsFolder()
{
    return paths::studioDocumentsFolder().getChildFile("Instruments");
}

// Counts sign changes in the first channel, with zero taken as positive. A sine changes sign twice
// per period, so half the count divided by the seconds gives its frequency. The loop starts one
// past start because each step looks back one sample.
int zeroCrossings(const juce::AudioBuffer<float>& audio, int start, int end)
{
    int count = 0;
    for (int i = start + 1; i < end; ++i)
        if ((audio.getSample(0, i - 1) < 0.0f) != (audio.getSample(0, i) < 0.0f))
            ++count;
    return count;
}
} // namespace

TEST(BuiltInRender, playsTheMelodyThroughTheChosenSlot)
{
    ASSERT_TRUE(test_fonts::writeSineFont(
        userInstrumentsFolder().getChildFile(instrument_slots::kSlots[kTestFontSlot].fileName)));
    const auto folder = sandbox::freshFolder("built-in");
    servicetest::writeMidiFile(folder.getChildFile("notes.mid"), { { 0.0, 0.5, test_fonts::kRootKey, 127, 4 } });
    const auto job = servicetest::writeJob(folder, { { "font", kTestFontSlot }, { "samples", 44100 } });

    const auto result = servicetest::runService({ "render", job.getFullPathName() });
    ASSERT_EQ(result.exitCode, 0) << result.output << servicetest::errorMessage(folder);
    EXPECT_EQ(folder.getChildFile("done").loadFileAsString(), "ok");
    // A font job loads no plugin, so there must be no saved plugin state.
    EXPECT_FALSE(folder.getChildFile("plugin-state.txt").exists());

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& audio = wav.audio;
    ASSERT_EQ(audio.getNumSamples(), 44100);
    // The small allowance is for float rounding at the peak ceiling.
    EXPECT_LE(audio.getMagnitude(0, 0, 44100), partrender::kPeakCeiling + 1.0e-6f);
    EXPECT_GT(audio.getRMSLevel(0, 4410, 4410), 0.01f);
    // At 44.1 kHz this window starts at 0.9 s, and the note must have died away there to under a
    // tenth of its level at 0.1 s.
    EXPECT_LT(audio.getRMSLevel(0, 39690, 4410), 0.1f * audio.getRMSLevel(0, 4410, 4410));

    // 441 Hz over 0.3 s: 264.6 crossings.
    EXPECT_NEAR(zeroCrossings(audio, 4410, 4410 + 13230), 264.6, 4.0);
}

TEST(BuiltInRender, aBrokenUserCopyGivesWayToTheBuiltInFontOrIsReportedNotInstalled)
{
    // A broken file in the user's folder is found first; the slot then falls back to the
    // program's own copy, and only without one is the slot reported as not installed.
    constexpr int brokenSlot = 16;
    const juce::String fileName = instrument_slots::kSlots[brokenSlot].fileName;
    const auto broken = userInstrumentsFolder().getChildFile(fileName);
    ASSERT_TRUE(broken.getParentDirectory().createDirectory());
    ASSERT_TRUE(broken.replaceWithText("not a SoundFont"));
    // Whether the program's own copy exists depends on the build, so it is looked up here to
    // choose which of the two outcomes to expect.
    const bool builtInInstalled = paths::resourcesFolder().getChildFile("Instruments").getChildFile(fileName).existsAsFile();

    const auto folder = sandbox::freshFolder("built-in-broken-user-copy");
    servicetest::writeMidiFile(folder.getChildFile("notes.mid"), { {} });
    const auto job = servicetest::writeJob(folder, { { "font", brokenSlot } });
    const auto run = servicetest::runService({ "render", job.getFullPathName() });
    // In both outcomes the log must name the full path of the broken copy, since a successful
    // fallback would otherwise hide it.
    EXPECT_TRUE(run.output.contains(juce::String(OpenInstruments::kCopyNotLoadedLogText) + broken.getFullPathName())) << run.output;
    if (builtInInstalled)
    {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(folder.getChildFile("out.wav").existsAsFile());
    }
    else
    {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(servicetest::errorMessage(folder), servicemessage::kBuiltInNotInstalled);
        // A failed job must not leave a wav that could be taken for a result.
        EXPECT_FALSE(folder.getChildFile("out.wav").exists());
    }
    // The broken copy would be found first by any later render of this slot. The checks above use
    // EXPECT, which carries on after a failure, so this line is still reached.
    broken.deleteFile();
}

TEST(BuiltInRender, rendersWithTheRealSlotFile)
{
    const auto slotFile = paths::resourcesFolder().getChildFile("Instruments").getChildFile(
        instrument_slots::kSlots[kRealFontSlot].fileName);
    // The slot file is a product of the build, so its absence skips the test and does not fail it.
    if (!slotFile.existsAsFile())
        GTEST_SKIP() << "the build has not made " << slotFile.getFullPathName();

    const auto folder = sandbox::freshFolder("built-in-real");
    servicetest::writeMidiFile(folder.getChildFile("notes.mid"),
                               { { 0.0, 0.4, 60, 110, 1 }, { 0.5, 0.4, 64, 90, 1 }, { 1.0, 0.4, 67, 100, 1 } });
    const auto job = servicetest::writeJob(folder, { { "font", kRealFontSlot }, { "samples", 66150 } });
    const auto result = servicetest::runService({ "render", job.getFullPathName() });
    ASSERT_EQ(result.exitCode, 0) << result.output << servicetest::errorMessage(folder);

    const auto wav = servicetest::readWav(folder.getChildFile("out.wav"));
    ASSERT_TRUE(wav.read);
    const auto& audio = wav.audio;
    EXPECT_EQ(audio.getNumSamples(), 66150);
    // The first window covers the first half second on the left channel and the next one the last
    // half second on the right, so a render that stops early or fills one side only fails. The low
    // limit merely tells sound from silence.
    EXPECT_GT(audio.getRMSLevel(0, 0, 22050), 0.001f);
    EXPECT_GT(audio.getRMSLevel(1, 44100, 22050), 0.001f);
}
