/*
 * Checks how a job file is read and validated, and how the small result files are written. The
 * reading tests write a job.json into a fresh folder, call readRenderJob and compare its message,
 * which is empty for an accepted job. The folder of the job file is the frame for everything else:
 * relative paths start there, the output must lie directly in it, and error.json, done and
 * plugin-state.txt are written there.
 */
#include "instrument-service/render-job.h"

#include "service-test-support.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// The fields are juce::var so that a case can put a string or a huge floating-point number into
// the job as well as an integer.
struct LimitCase
{
    juce::var rate;
    juce::var samples;
    bool valid;
};
} // namespace

TEST(RenderJob, refusesRatesAndLengthsOutsideTheLimits)
{
    // Both ends of each range are tested from inside and outside: rates from 8000 to 192000 and
    // lengths from 1 to 172800000 are accepted. A fractional rate such as 44100.5 is allowed and
    // text is not. 1.0e30 does not fit a 64-bit integer, so it has to be refused before it is
    // converted.
    const std::vector<LimitCase> cases {
        { 7999, 100, false },       { 192001, 100, false },    { 8000, 0, false },
        { 8000, 172800001, false }, { 8000, 1, true },         { 192000, 172800000, true },
        { 44100.5, 10, true },      { "fast", 10, false },     { 44100, -5, false },
        { 44100, 1.0e30, false },
    };
    for (const auto& testCase : cases)
    {
        const auto folder = sandbox::freshFolder("limits");
        const auto jobFile = servicetest::writeJob(folder, { { "rate", testCase.rate }, { "samples", testCase.samples } });
        RenderJob job;
        const auto failure = readRenderJob(jobFile, job);
        EXPECT_EQ(failure, testCase.valid ? juce::String() : juce::String(servicemessage::kInvalidLengthOrRate))
            << testCase.rate.toString() << " / " << testCase.samples.toString();
    }
}

TEST(RenderJob, readsEveryField)
{
    const auto folder = sandbox::freshFolder("fields");
    const auto jobFile = servicetest::writeJob(folder, { { "rate", 48000 }, { "samples", 1234 }, { "bpm", 93.5 },
                                                         { "font", 7 }, { "pluginState", "12.abc" },
                                                         { "testAutoApply", false }, { "midi", "part.mid" } });
    RenderJob job;
    ASSERT_EQ(readRenderJob(jobFile, job), "");
    // The test names no output, so this is the name a job gets from the helper's defaults.
    EXPECT_EQ(job.outputFile, folder.getChildFile("out.wav"));
    // A relative MIDI name is resolved against the folder of the job file, not the working
    // directory.
    EXPECT_EQ(job.midiFile, folder.getChildFile("part.mid"));
    EXPECT_EQ(job.rate, 48000.0);
    EXPECT_EQ(job.samples, 1234);
    EXPECT_EQ(job.bpm, 93.5);
    EXPECT_EQ(job.font, 7);
    EXPECT_EQ(job.pluginState, "12.abc");
    EXPECT_FALSE(job.testAutoApply);
    // The job carries a font and no plug-in description, which makes it a built-in render.
    EXPECT_TRUE(job.isBuiltIn());
    EXPECT_EQ(job.resultFolder(), folder);
}

TEST(RenderJob, keepsEveryOutputInsideTheJobFolder)
{
    const auto folder = sandbox::freshFolder("outputs");
    const auto outside = sandbox::freshFolder("elsewhere");
    // Absolute and relative names are both fine as long as they end directly in the job folder. A
    // subfolder is refused as well as a path that climbs out with "..", and so are the job file
    // itself and an empty name.
    const std::vector<std::pair<juce::String, bool>> cases {
        { folder.getChildFile("render.wav").getFullPathName(), true },
        { "render.wav", true },
        { outside.getChildFile("render.wav").getFullPathName(), false },
        { "../elsewhere/render.wav", false },
        { folder.getChildFile("sub").getChildFile("render.wav").getFullPathName(), false },
        { folder.getChildFile("job.json").getFullPathName(), false },
        { "", false },
    };
    for (const auto& [output, allowed] : cases)
    {
        const auto jobFile = servicetest::writeJob(folder, { { "output", output } });
        RenderJob job;
        EXPECT_EQ(readRenderJob(jobFile, job), allowed ? juce::String() : juce::String(servicemessage::kInvalidOutputPath))
            << output;
    }
}

TEST(RenderJob, refusesAnOutputThatNamesTheJobsOwnFiles)
{
    const auto folder = sandbox::freshFolder("own-files");
    ASSERT_TRUE(folder.getChildFile("melody.mid").replaceWithText("MThd"));
    // link.mid points at melody.mid, so one file can be reached under two names.
    ASSERT_TRUE(folder.getChildFile("melody.mid").createSymbolicLink(folder.getChildFile("link.mid"), true));
    struct Case
    {
        const char* output;
        const char* midi;
        bool allowed;
    };
    // The output is compared with the MIDI input by the file it leads to: writing to melody.mid
    // would destroy the input even when the job calls it link.mid. The names of the result files
    // are reserved too. That comparison respects case, so "Done" is allowed where "done" is not.
    const std::vector<Case> cases {
        { "melody.mid", "melody.mid", false },
        { "melody.mid", "link.mid", false },
        { "link.mid", "link.mid", false },
        { "done", "melody.mid", false },
        { "error.json", "melody.mid", false },
        { "plugin-state.txt", "melody.mid", false },
        { "job.json", "melody.mid", false },
        { "melody.wav", "melody.mid", true },
        { "Done", "melody.mid", true },
    };
    for (const auto& [output, midi, allowed] : cases)
    {
        const auto jobFile = servicetest::writeJob(folder, { { "output", output }, { "midi", midi } });
        RenderJob job;
        EXPECT_EQ(readRenderJob(jobFile, job), allowed ? juce::String() : juce::String(servicemessage::kInvalidOutputPath))
            << output << " / " << midi;
    }

    // One path is relative and the other absolute, yet both mean the same file, so comparing the
    // two texts as written would miss it.
    const auto absoluteMidi = folder.getChildFile("melody.mid").getFullPathName();
    RenderJob job;
    EXPECT_EQ(readRenderJob(servicetest::writeJob(folder, { { "output", "melody.mid" }, { "midi", absoluteMidi } }), job),
              servicemessage::kInvalidOutputPath);
}

TEST(RenderJob, refusesAJobFileThatIsNotAJsonObject)
{
    const auto folder = sandbox::freshFolder("unreadable");
    RenderJob job;
    // The folder is still empty, so this is the case of a missing job file; the next one is an
    // array that breaks off.
    EXPECT_EQ(readRenderJob(folder.getChildFile("job.json"), job), servicemessage::kUnreadableJob);
    folder.getChildFile("job.json").replaceWithText("[1, 2");
    EXPECT_EQ(readRenderJob(folder.getChildFile("job.json"), job), servicemessage::kUnreadableJob);
}

TEST(RenderJob, refusesJobFilesTheJsonParserCannotSurvive)
{
    const auto folder = sandbox::freshFolder("hostile-job");
    const auto jobFile = folder.getChildFile("job.json");
    // Balanced brackets, so the text is valid JSON, but a parser that calls itself for each level
    // would need 100000 nested calls and could run out of stack.
    const juce::String deep = juce::String::repeatedString("[", 100000) + juce::String::repeatedString("]", 100000);
    // The first text holds a length of twenty digits, more than a 64-bit integer can take. It
    // counts as an unreadable job and not as an invalid length, unlike 1.0e30 in the limits test,
    // which is written as a floating-point number.
    for (const juce::String& text :
         { juce::String("{\"output\": \"render.wav\", \"rate\": 44100, \"samples\": 99999999999999999999}"),
           "{\"output\": \"render.wav\", \"rate\": 44100, \"samples\": 4410, \"extra\": " + deep + "}" })
    {
        ASSERT_TRUE(jobFile.replaceWithText(text));
        RenderJob job;
        EXPECT_EQ(readRenderJob(jobFile, job), servicemessage::kUnreadableJob);
    }
}

TEST(RenderJob, writesTheErrorAsMultiLineJsonWithCrLf)
{
    const auto folder = sandbox::freshFolder("error");
    ASSERT_TRUE(writeErrorFile(folder, servicemessage::kInvalidLengthOrRate));
    const auto text = folder.getChildFile("error.json").loadFileAsString();
    EXPECT_EQ(text, "{\r\n  \"error\": \"Invalid render length or rate\"\r\n}");
    // A count of one shows that no temporary file stays behind next to error.json.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(RenderJob, reportsAResultFileThatCannotBeWritten)
{
    const auto folder = sandbox::freshFolder("blocked");
    // Creating a file below "done" makes "done" a folder that is not empty, which a file cannot
    // replace. The same trick blocks the plug-in state.
    folder.getChildFile("done").getChildFile("inside").create();
    folder.getChildFile("plugin-state.txt").getChildFile("inside").create();
    EXPECT_FALSE(writeDoneFile(folder));
    EXPECT_FALSE(writePluginStateFile(folder, juce::MemoryBlock("abc", 3)));

    const auto fine = sandbox::freshFolder("fine");
    ASSERT_TRUE(writeDoneFile(fine));
    EXPECT_EQ(fine.getChildFile("done").loadFileAsString(), "ok");
    ASSERT_TRUE(writePluginStateFile(fine, juce::MemoryBlock("abc", 3)));
    juce::MemoryBlock state;
    // The state is stored as text in JUCE's own base64 form, so it must be read back with
    // fromBase64Encoding.
    ASSERT_TRUE(state.fromBase64Encoding(fine.getChildFile("plugin-state.txt").loadFileAsString()));
    EXPECT_EQ(state, juce::MemoryBlock("abc", 3));
}
