/*
 * Runs two kinds of export, the edited mix and the cloud copy, against real files in test folders.
 * For the mix, takeOf packs a buffer, a reader callback and a fake rack into EditedMixInputs, a
 * test changes the fields it is about, and runEditedMixExport either writes a WAV or returns a
 * message. An empty string means success. Several failure tests plant an earlier file or list the
 * folder afterwards, to see that a failed export keeps the old contents and adds no entries.
 */
#include "project/take-exports.h"

#include "common/atomic-wav-file.h"
#include "support/export-test-files.h"
#include "fake-export-rack.h"
#include "support/sandbox.h"
#include "support/small-disk.h"

#include <gtest/gtest.h>

namespace
{
// A low rate keeps half-hour takes small.
constexpr double kSmallRate = 100.0;
constexpr double kMinute = 60.0;

// The mix moves into one shared, constant buffer that both takeMix and the reader callback hold,
// so it lives as long as either of them does. The rack callback overwrites the block with 0.125, a
// level the takes do not use, so the output tells which path was taken.
EditedMixInputs takeOf(juce::AudioBuffer<float> mix, double rate)
{
    EditedMixInputs inputs;
    auto shared = std::make_shared<const juce::AudioBuffer<float>>(std::move(mix));
    inputs.takeMix = shared;
    inputs.takeSampleRate = rate;
    inputs.readEditedMix = [shared](int channel, juce::int64 index) { return shared->getSample(channel, (int) index); };
    inputs.mixThroughRack = [](juce::AudioBuffer<float>& block, ExportEffectRack&, juce::int64) {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.125f, block.getNumSamples());
    };
    inputs.rack = std::make_shared<FakeExportRack>();
    return inputs;
}

// Valid for inputs made by takeOf, whose rack is a FakeExportRack; the cast itself checks nothing.
FakeExportRack& rackOf(EditedMixInputs& inputs)
{
    return static_cast<FakeExportRack&>(*inputs.rack);
}

VocalTakeCopy vocalTake(double startSeconds, int samples, double rate = kSmallRate, float value = 0.1f)
{
    VocalTakeCopy take;
    take.startSeconds = startSeconds;
    take.sampleRate = rate;
    take.audio.setSize(1, samples);
    juce::FloatVectorOperations::fill(take.audio.getWritePointer(0), value, samples);
    return take;
}

} // namespace

TEST(EditedMixExport, writesTheTakeWithTagAndGainAs24BitStereoAtTheTakesRate)
{
    const auto folder = sandbox::freshFolder("edited-mix");
    const auto destination = folder.getChildFile("mix.wav");
    // The take comes out as 0.25 x 2 = 0.5. The gain scales the tag too, 0.125 x 2 = 0.25, which
    // makes 0.75 where they overlap. The tag's 101 samples start at 5000 and the last is left out,
    // so 5099 still has the tag and 5100 does not. The 9000 samples span more than two blocks of
    // 4096, and the tag begins inside the second.
    auto inputs = takeOf(exportfiles::constantStereo(9000, 0.25f), 8000.0);
    inputs.gain = 2.0f;
    inputs.producerTag.clip = exportfiles::constantStereo(101, 0.125f);
    // Cut to one channel with its contents kept, so the 0.75 read from the right channel below
    // shows that a mono tag reaches both sides.
    inputs.producerTag.clip.setSize(1, 101, true);
    inputs.producerTag.startSample = 5000;

    EXPECT_EQ(runEditedMixExport(inputs, destination), "");
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->sampleRate, 8000.0);
    EXPECT_EQ(wav->bitsPerSample, 24);
    EXPECT_EQ(wav->channels, 2);
    ASSERT_EQ(wav->audio.getNumSamples(), 9000);
    EXPECT_NEAR(wav->audio.getSample(0, 100), 0.5f, 1.0e-5f);
    EXPECT_NEAR(wav->audio.getSample(1, 5000), 0.75f, 1.0e-5f);
    // The tag's last sample is not used.
    EXPECT_NEAR(wav->audio.getSample(0, 5099), 0.75f, 1.0e-5f);
    EXPECT_NEAR(wav->audio.getSample(0, 5100), 0.5f, 1.0e-5f);
    EXPECT_EQ(rackOf(inputs).preparedBlock, 4096);
    EXPECT_EQ(rackOf(inputs).preparedRate, 8000.0);
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("mix.wav"));
}

TEST(EditedMixExport, anActiveRackEffectTakesTheTakeThroughTheRacksChannels)
{
    const auto destination = sandbox::freshFolder("edited-rack").getChildFile("mix.wav");
    auto inputs = takeOf(exportfiles::constantStereo(5000, 0.25f), 8000.0);
    rackOf(inputs).activeFx = true;
    EXPECT_EQ(runEditedMixExport(inputs, destination), "");
    EXPECT_NEAR(exportfiles::readWav(destination)->audio.getSample(0, 10), 0.125f, 1.0e-5f);
}

TEST(EditedMixExport, lengthsAndPlacementsOutsideTheLimitsAreRefused)
{
    struct Case
    {
        double takeMinutes;
        std::vector<VocalTakeCopy> vocals;
        const char* message;
    };
    // The limit covers the end of a vocal as well as the take: in the second row a 29-minute take
    // has a one-minute vocal starting at 29.5, which ends at 30.5. The three placement rows each
    // differ from the accepted last row in one value: a negative start, a NaN start, or a rate of
    // 0.
    const Case cases[] = {
        { 31.0, {}, "Export exceeds the 30-minute limit." },
        { 29.0, { vocalTake(29.5 * kMinute, (int) (kMinute * kSmallRate)) }, "Export exceeds the 30-minute limit." },
        { 0.5, { vocalTake(-0.01, 10) }, "Invalid vocal placement." },
        { 0.5, { vocalTake(std::nan(""), 10) }, "Invalid vocal placement." },
        { 0.5, { vocalTake(0.0, 10, 0.0) }, "Invalid vocal placement." },
        { 0.5, { vocalTake(0.0, 10) }, "" },
    };
    for (const auto& c : cases)
    {
        const auto destination = sandbox::freshFolder("edited-limits").getChildFile("mix.wav");
        ASSERT_TRUE(destination.replaceWithText("old"));
        auto inputs = takeOf(exportfiles::constantStereo((int) (c.takeMinutes * kMinute * kSmallRate), 0.1f), kSmallRate);
        inputs.vocals = c.vocals;
        EXPECT_EQ(runEditedMixExport(inputs, destination), c.message) << c.takeMinutes;
        // A successful export has replaced the text with a WAV, so the old text is expected after
        // a refusal only.
        if (juce::String(c.message).isNotEmpty())
        {
            EXPECT_EQ(destination.loadFileAsString(), "old");
        }
    }
}

TEST(EditedMixExport, invalidAudioFromAnEffectLeavesTheDestinationUntouched)
{
    // The first pass puts the NaN on the master track. The second needs audio on
    // kRackFirstVocalTrack + 2, which is why the vocal sits in slot 2.
    for (int channel : { kRackMasterTrack, kRackFirstVocalTrack + 2 })
    {
        const auto folder = sandbox::freshFolder("edited-nan");
        const auto destination = folder.getChildFile("mix.wav");
        ASSERT_TRUE(destination.replaceWithText("old"));
        auto inputs = takeOf(exportfiles::constantStereo(20000, 0.1f), 8000.0);
        auto vocal = vocalTake(0.0, 100, 8000.0);
        vocal.slot = 2;
        inputs.vocals = { vocal };
        rackOf(inputs).nanOnTrack = channel;
        EXPECT_EQ(runEditedMixExport(inputs, destination), "An effect produced invalid audio. Bypass it and retry.");
        EXPECT_EQ(destination.loadFileAsString(), "old");
        EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("mix.wav"));
    }
}

TEST(EditedMixExport, aTakeWithoutItsMixIsReadFromItsFileOrRefused)
{
    const auto folder = sandbox::freshFolder("edited-file");
    const auto takeFile = folder.getChildFile("AI Beat.wav");
    const auto destination = folder.getChildFile("mix.wav");
    EditedMixInputs inputs;
    inputs.takeAudioFile = takeFile;
    // The same inputs are used before and after the file exists, so the path is looked up at
    // export time, not when the inputs are filled in.
    EXPECT_EQ(runEditedMixExport(inputs, destination), "Could not read the beat. Use RECOVER first.");

    ASSERT_TRUE(atomicfile::replaceWithWav(takeFile, exportfiles::constantStereo(3000, 0.25f), 1, 22050.0, 16));
    EXPECT_EQ(runEditedMixExport(inputs, destination), "");
    const auto wav = exportfiles::readWav(destination);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->sampleRate, 22050.0);
    EXPECT_EQ(wav->audio.getNumSamples(), 3000);
    EXPECT_NEAR(wav->audio.getSample(1, 10), 0.25f, 1.0e-4f);

    inputs.gain = std::numeric_limits<float>::infinity();
    EXPECT_EQ(runEditedMixExport(inputs, destination), "Invalid export settings.");
}

TEST(EditedMixExport, aFullDiskFailsTheExportAndKeepsTheEarlierFile)
{
    SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();
    const auto destination = disk.folder().getChildFile("mix.wav");
    ASSERT_TRUE(destination.replaceWithText("old"));
    ASSERT_TRUE(disk.leaveFree(64 * 1024));

    // 100000 stereo samples of 24 bits need 100000 x 2 x 3 = 600000 bytes, far above the 65536
    // left free.
    auto inputs = takeOf(exportfiles::constantStereo(100000, 0.1f), 44100.0);
    EXPECT_EQ(runEditedMixExport(inputs, destination), "Could not write export; check available disk space.");
    EXPECT_EQ(destination.loadFileAsString(), "old");
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("mix.wav"));
}

TEST(CloudCopyExport, copiesEveryFileUnderItsOwnNameIntoTheNewFolder)
{
    const auto folder = sandbox::freshFolder("cloud-copy");
    const auto first = folder.getChildFile("AI Beat.wav");
    const auto second = folder.getChildFile("AI Beat.mp3");
    first.replaceWithText("wav");
    second.replaceWithText("mp3");
    const auto destination = folder.getChildFile("export");
    EXPECT_EQ(runCloudCopy({ first, second }, destination), "");
    // The expected list is in name order, not in the order the files were passed.
    EXPECT_EQ(exportfiles::entriesOf(destination), juce::StringArray({ "AI Beat.mp3", "AI Beat.wav" }));
    EXPECT_EQ(destination.getChildFile("AI Beat.mp3").loadFileAsString(), "mp3");
}

TEST(CloudCopyExport, theHiddenFolderOfAKilledCopyGoesWithTheNextCopy)
{
    const auto folder = sandbox::freshFolder("cloud-killed");
    const auto first = folder.getChildFile("AI Beat.wav");
    first.replaceWithText("wav");
    // A process id no process has: the highest one Linux hands out is far below it.
    const auto leftover = folder.getChildFile(".veltor-download.999999999-0f3a.tmp");
    // The leftover holds a file, so removing it takes a recursive delete. It lies beside the new
    // destination, in the same parent folder.
    ASSERT_TRUE(leftover.createDirectory());
    ASSERT_TRUE(leftover.getChildFile("AI Beat.wav").replaceWithText("half a copy"));
    EXPECT_EQ(runCloudCopy({ first }, folder.getChildFile("export")), "");
    EXPECT_FALSE(leftover.exists());
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray({ "AI Beat.wav", "export" }));
}

TEST(CloudCopyExport, aFailedCopyLeavesNeitherTheDestinationNorTheHiddenFolder)
{
    const auto folder = sandbox::freshFolder("cloud-fail");
    const auto first = folder.getChildFile("drums.wav");
    first.replaceWithText("wav");
    const auto destination = folder.getChildFile("export");
    // The first source exists and the second does not, so whatever was copied from drums.wav has
    // to be undone with the rest.
    EXPECT_EQ(runCloudCopy({ first, folder.getChildFile("gone.mid") }, destination), "Could not copy download.");
    EXPECT_EQ(exportfiles::entriesOf(folder), juce::StringArray("drums.wav"));

    // A path below a regular file cannot become a folder, which leads to the other message.
    const auto blocked = first.getChildFile("export");
    EXPECT_EQ(runCloudCopy({ first }, blocked), "Cannot create export folder.");
}
