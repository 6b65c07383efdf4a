/*
 * Checks how decideExport answers a request made of a type number, a destination, the studio's
 * state and a shared running flag. An accepted request names its job and raises the flag; a
 * refused one carries a message and leaves the flag as it was. Nothing here runs the job, so the
 * tests lower the flag by hand where an export would have finished. Types 7 and 8 depend on files
 * on disk, so their tests build a small take folder first.
 */
#include "project/export-request.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
struct TakeFolder
{
    juce::File folder;
    juce::File audio;
    juce::File cloudTracks;
};

// Starts with the take's audio and an empty cloud-tracks folder; each test adds the downloads it
// needs. The contents are plain text, enough for checks that look at names and sizes.
TakeFolder takeFolder(const juce::String& name)
{
    TakeFolder take;
    take.folder = sandbox::freshFolder(name);
    take.audio = take.folder.getChildFile("AI Beat.wav");
    take.cloudTracks = take.folder.getChildFile("cloud-tracks");
    take.cloudTracks.createDirectory();
    take.audio.replaceWithText("audio");
    return take;
}

// Sets no account token, so the accepted cloud requests below also show that copying downloads
// needs no sign-in.
ExportRequestContext cloudTake(const TakeFolder& take)
{
    ExportRequestContext context;
    context.neuralTakeActive = true;
    context.cloudJob = "job-1";
    context.takeAudioFile = take.audio;
    return context;
}
} // namespace

TEST(ExportRequest, refusalsCarryTheirMessageAndLeaveNoExportRunning)
{
    ExportRequestContext signedOut;
    ExportRequestContext take;
    take.neuralTakeActive = true;
    take.accountToken = "token";
    // A copy of the signed-in take that differs in one flag, so the refusal can only come from
    // that flag.
    auto recordingTake = take;
    recordingTake.recordingVocal = true;
    auto preparingTake = take;
    preparingTake.neuralThreadRunning = true;
    ExportRequestContext recordingSignedIn;
    recordingSignedIn.accountToken = "token";
    recordingSignedIn.recordingVocal = true;

    struct Case
    {
        int type;
        ExportRequestContext context;
        const char* message;
    };
    // Types 7 and 8 get the message for an unknown type because this take has no cloud job. With
    // one set, the later tests see them accepted.
    const Case cases[] = {
        { 3, take, "Choose an export option from the Export menu." },
        { 0, take, "Choose an export option from the Export menu." },
        { 9, signedOut, "Please sign in before exporting." },
        { 1, signedOut, "Please sign in before exporting." },
        { 1, recordingSignedIn, "Stop recording before exporting." },
        { 9, recordingTake, "Stop recording before exporting." },
        { 9, preparingTake, "Wait for track preparation or recovery to finish before exporting edits." },
        { 7, take, "Choose an export option from the Export menu." },
        { 8, take, "Choose an export option from the Export menu." },
    };
    for (const auto& c : cases)
    {
        // A fresh flag for each case, so that no case can affect the next.
        std::atomic<bool> running { false };
        const auto decision = decideExport(c.type, {}, c.context, running);
        EXPECT_FALSE(decision.accepted()) << c.type;
        EXPECT_EQ(decision.refusal, c.message) << c.type;
        EXPECT_FALSE(running.load()) << c.type;
    }
}

TEST(ExportRequest, oneExportAtATimeAndANewOneOnceTheFirstCompleted)
{
    ExportRequestContext context;
    context.accountToken = "token";
    std::atomic<bool> running { false };

    const auto first = decideExport(9, {}, context, running);
    EXPECT_EQ(first.job, ExportJob::FullExport);
    EXPECT_TRUE(running.load());

    context.neuralTakeActive = true;
    const auto second = decideExport(9, {}, context, running);
    EXPECT_EQ(second.refusal, "An export is already running.");
    EXPECT_TRUE(running.load());

    // Stands for the first export finishing. Type 9 then gives EditedMix because a neural take is
    // now active, while type 1 still gives FullExport.
    running = false;
    EXPECT_EQ(decideExport(9, {}, context, running).job, ExportJob::EditedMix);
    running = false;
    EXPECT_EQ(decideExport(1, {}, context, running).job, ExportJob::FullExport);
}

TEST(ExportRequest, cloudStemsNeedWavAndMidiDownloadsAndNeverTakeApproximateOnes)
{
    const auto take = takeFolder("cloud-stems");
    auto context = cloudTake(take);
    std::atomic<bool> running { false };
    take.cloudTracks.getChildFile("drums.wav").replaceWithText("wav");
    take.cloudTracks.getChildFile("bass.wav").replaceWithText("wav");
    take.cloudTracks.getChildFile("notes (approximate).mid").replaceWithText("mid");

    EXPECT_EQ(decideExport(8, {}, context, running).refusal, "Stems/MIDI are not downloaded. Press RECOVER.");

    // The one missing piece: two WAV files and an approximate MIDI file were refused just above.
    take.cloudTracks.getChildFile("notes.mid").replaceWithText("mid");
    // Recording refuses types 1 and 9 but does not stop a copy of files already downloaded.
    context.recordingVocal = true;
    const auto decision = decideExport(8, take.folder.getChildFile("out"), context, running);
    ASSERT_EQ(decision.job, ExportJob::CloudCopy);
    EXPECT_TRUE(running.load());
    juce::StringArray names;
    for (const auto& file : decision.filesToCopy)
        names.add(file.getFileName());
    // Sorted by name, not by creation, since drums.wav was written first. The approximate file is
    // left out even though it lies in the same folder.
    EXPECT_EQ(names, juce::StringArray({ "bass.wav", "drums.wav", "notes.mid" }));
}

TEST(ExportRequest, cloudRequestsRefuseMissingOrEmptyDownloadsAndAnExistingFolder)
{
    const auto take = takeFolder("cloud-checks");
    const auto context = cloudTake(take);
    std::atomic<bool> running { false };

    EXPECT_EQ(decideExport(8, {}, context, running).refusal, "Stems/MIDI are not downloaded. Press RECOVER.");
    EXPECT_EQ(decideExport(7, {}, context, running).refusal, "Downloads are incomplete. Press RECOVER and export again.");

    const auto mp3 = take.cloudTracks.getChildFile("AI Beat.mp3");
    // Creates a file of zero bytes, which must be refused just like a missing one.
    mp3.create();
    EXPECT_EQ(decideExport(7, {}, context, running).refusal, "Downloads are incomplete. Press RECOVER and export again.");

    mp3.replaceWithText("mp3");
    // The downloads are complete by now, so the existing destination is the only reason left to
    // refuse.
    EXPECT_EQ(decideExport(7, take.folder, context, running).refusal, "Choose a new export folder.");
    EXPECT_FALSE(running.load());

    const auto decision = decideExport(7, take.folder.getChildFile("new"), context, running);
    ASSERT_EQ(decision.job, ExportJob::CloudCopy);
    EXPECT_EQ(decision.filesToCopy, juce::Array<juce::File>({ take.audio, mp3 }));
}

TEST(ExportRequest, theCloudJobIsReadFromTheTakesRenderInfo)
{
    EXPECT_EQ(cloudJobOf(juce::JSON::parse(R"({"render":{"cloud_job":"abc"}})")), "abc");
    // Render info without a job and no render info at all both give an empty name rather than an
    // error.
    EXPECT_EQ(cloudJobOf(juce::JSON::parse(R"({"render":{}})")), "");
    EXPECT_EQ(cloudJobOf(juce::var()), "");
}
