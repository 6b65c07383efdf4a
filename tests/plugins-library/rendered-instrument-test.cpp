/*
 * Checks which saved instrument descriptions loadRenderedInstrument turns back into a playable
 * sound. The test lays out WAV files inside and outside the render folders, then feeds their paths
 * through a description like the one a project stores. A refused description gives a null pointer;
 * an accepted one keeps its name, state, tempo and path.
 */
#include "project/rendered-instrument-file.h"

#include "common/paths.h"
#include "support/sandbox.h"
#include "test-audio.h"

#include <gtest/gtest.h>

namespace
{
// The var takes over the released object and counts references to it, so nothing has to delete it.
juce::var description(const juce::String& path, double bpm)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("path", path);
    object->setProperty("name", "Keys");
    object->setProperty("pluginXml", "<PLUGIN/>");
    object->setProperty("pluginState", "3.abc");
    object->setProperty("bpm", bpm);
    return juce::var(object.release());
}

juce::File renderFile(const juce::String& name)
{
    return paths::instrumentRendersFolder().getChildFile("job").getChildFile(name);
}
/** The file's path written as a way out of the Renders folder: up to HOME, then down. */
juce::String climbingPath(const juce::File& file)
{
    // The first step up cancels job and the other five climb from the Renders folder to the
    // sandbox root. If that depth changes, adjust the count, or the path names no file and is
    // refused for the wrong reason. The text still begins with the Renders folder, so comparing
    // prefixes would not catch it.
    return paths::instrumentRendersFolder().getFullPathName() + "/job/../../../../../.."
           + file.getFullPathName().fromFirstOccurrenceOf(sandbox::root().getFullPathName(), false, false);
}
} // namespace

TEST(RenderedInstrument, loadsOnlyWholeFiniteAudioFromTheStudiosRenderFolders)
{
    const auto rendered = testaudio::writeWav(renderFile("audio.wav"), 4410, 44100.0);
    const auto lowest = testaudio::writeWav(renderFile("8000.wav"), 800, 8000.0);
    const auto tooSlow = testaudio::writeWav(renderFile("7999.wav"), 800, 7999.0);
    // Index 4409 is the last of 4410 frames, so the check has to read to the very end. The next
    // file has the same 32-bit format without the NaN and must load.
    const auto withNaN = testaudio::writeWav(renderFile("nan.wav"), 4410, 44100.0, 32, 4409);
    const auto finiteFloats = testaudio::writeWav(renderFile("float.wav"), 4410, 44100.0, 32);
    const auto inTake = testaudio::writeWav(paths::neuralTakesFolder().getChildFile("take/Instruments/job/audio.wav"),
                                            4410, 44100.0);
    const auto elsewhere = testaudio::writeWav(sandbox::freshFolder("elsewhere").getChildFile("audio.wav"), 4410, 44100.0);
    const auto link = renderFile("link.wav");
    // The link itself lies in a render folder, and only its target is outside.
    ASSERT_TRUE(elsewhere.createSymbolicLink(link, true));
    // A relative path is refused even where the working folder holds such a file.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto relativeHome = sandbox::freshFolder("working");
    testaudio::writeWav(relativeHome.getChildFile("audio.wav"), 4410, 44100.0);
    // The working folder belongs to the whole process, so it is put back after the cases.
    ASSERT_TRUE(relativeHome.setAsCurrentWorkingDirectory());

    struct Case
    {
        const char* name;
        juce::String path;
        double bpm;
        bool loads;
    };
    // The tempo of 0 uses the good WAV, so nothing but the tempo can cause the refusal. The rates
    // 8000 and 7999 sit on either side of the lowest one accepted.
    const Case cases[] {
        { "a rendered WAV", rendered.getFullPathName(), 140.0, true },
        { "a relative path", "audio.wav", 140.0, false },
        { "a tempo of 0", rendered.getFullPathName(), 0.0, false },
        { "8,000 Hz", lowest.getFullPathName(), 140.0, true },
        { "7,999 Hz", tooSlow.getFullPathName(), 140.0, false },
        { "one NaN sample", withNaN.getFullPathName(), 140.0, false },
        { "finite float samples", finiteFloats.getFullPathName(), 140.0, true },
        { "a take's instrument render", inTake.getFullPathName(), 140.0, true },
        { "a file outside the render folders", elsewhere.getFullPathName(), 140.0, false },
        { "a link out of the render folders", link.getFullPathName(), 140.0, false },
        { "a path that climbs out", climbingPath(elsewhere), 140.0, false },
        { "the render folder itself", paths::instrumentRendersFolder().getFullPathName(), 140.0, false },
    };
    for (const auto& c : cases)
    {
        const auto instrument = loadRenderedInstrument(description(c.path, c.bpm));
        EXPECT_EQ(instrument != nullptr, c.loads) << c.name;
        if (instrument != nullptr)
        {
            EXPECT_EQ(instrument->audio.getNumChannels(), 2) << c.name;
            // Each case that loads gives 140, so one fixed value serves them all.
            EXPECT_EQ(instrument->bpm, 140.0) << c.name;
            EXPECT_EQ(instrument->name, "Keys");
            EXPECT_EQ(instrument->pluginState, "3.abc");
            EXPECT_EQ(instrument->path, c.path);
        }
    }
    workingFolder.setAsCurrentWorkingDirectory();
}
