#include "processor/window-settings.h"

#include "mixui/reference-image.h"
#include "support/golden-files.h"
#include "support/running-program.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

// The real program started under the test display: its window opens on the default song's
// lanes, as its reference screenshot shows. The screen is read with ffmpeg's X11 grabber.
namespace
{
// Generous bounds for a sanitizer build on a busy machine; the window itself shows its lanes
// with its first frame, because the editor is complete before the window is shown.
constexpr auto kShowBound = std::chrono::seconds(240);
constexpr auto kQuitBound = std::chrono::seconds(180);
constexpr int kGrabTimeoutMs = 60000;
constexpr const char* kReferenceName = "program-window";

// The whole screen, as ffmpeg grabs it; an invalid image when the grab failed.
juce::Image grabScreen(const juce::File& target)
{
    target.deleteFile();
    juce::ChildProcess grabber;
    const juce::StringArray arguments { "ffmpeg", "-loglevel", "error", "-f", "x11grab", "-i",
                                        juce::SystemStats::getEnvironmentVariable("DISPLAY", ":0"),
                                        "-frames:v", "1", "-y", target.getFullPathName() };
    if (!grabber.start(arguments, 0) || !grabber.waitForProcessToFinish(kGrabTimeoutMs) || grabber.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom(target);
}

// The part of the screen that is not the bare black root window: the program's window.
juce::Image windowArea(const juce::Image& screen)
{
    const juce::Image::BitmapData pixels(screen, juce::Image::BitmapData::readOnly);
    int left = screen.getWidth(), top = screen.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < screen.getHeight(); ++y)
        for (int x = 0; x < screen.getWidth(); ++x)
            if ((pixels.getPixelColour(x, y).getARGB() & 0x00ffffffu) != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left || bottom < top)
        return {};
    return screen.getClippedImage({ left, top, right - left + 1, bottom - top + 1 }).createCopy();
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getBounds() == b.getBounds()
           && referenceimage::differingPixels(a, b, 0).pixels == 0;
}
} // namespace

TEST(ProgramWindow, DISABLED_opensOnTheDefaultSongsLanesAsItsReferenceShows)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "the program needs a display: run the tests under xvfb-run";

    // A first start: no window place or device set-up from an earlier run.
    windowsettings::storageOptions("VELTOR Tromz").getDefaultFile().deleteFile();
    const auto folder = sandbox::freshFolder("program-window");
    const auto output = folder.getChildFile("output.txt");
    const auto screenFile = folder.getChildFile("screen.png");

    auto program = runningprogram::start(VELTOR_PROGRAM_PATH, output);
    ASSERT_GT(program.pid, 0);

    juce::Image shown, previous;
    juce::String difference = "the window never showed";
    const bool matched = program.waitFor(kShowBound, [&] {
        if (program.pollExit())
            return true;
        shown = windowArea(grabScreen(screenFile));
        if (!shown.isValid())
            return false;
        if (goldenfiles::updating())
        {
            // A new reference is taken once two grabs in a row agree.
            const bool settled = sameImage(shown, previous);
            previous = shown;
            if (!settled)
                return false;
        }
        difference = referenceimage::compareImageWithReference(shown, kReferenceName);
        return difference.isEmpty();
    });
    const bool exitedEarly = program.pollExit();

    if (!exitedEarly)
        ::kill(program.pid, SIGINT);
    const bool quit = program.waitFor(kQuitBound, [&] { return program.pollExit(); });
    program.killIfRunning();

    EXPECT_FALSE(exitedEarly) << output.loadFileAsString();
    EXPECT_TRUE(matched && difference.isEmpty()) << difference << "\n" << output.loadFileAsString();
    EXPECT_TRUE(quit) << "the program did not quit on a keyboard break";
}
