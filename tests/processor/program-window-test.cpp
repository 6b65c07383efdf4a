#include "editor/veltor-tromz-editor.h"
#include "processor/window-settings.h"

#include "mixui/reference-image.h"
#include "support/golden-files.h"
#include "support/private-display.h"
#include "support/running-program.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

// The real program started on a display of the test's own: its window opens on the default
// song's lanes, as its reference screenshot shows.
namespace
{
// Generous bounds for a sanitizer build on a busy machine; the window itself shows its lanes
// with its first frame, because the editor is complete before the window is shown.
constexpr auto kShowBound = std::chrono::seconds(240);
constexpr auto kQuitBound = std::chrono::seconds(180);
constexpr const char* kReferenceName = "program-window";
// Smaller drawings (the pointer, a window still being mapped) are not the program's window.
constexpr int kWindowMinimumWidth = 720;

// The program opens its window at the editor's first size, which every position here assumes.
constexpr int kEditorWidth = VeltorTromzEditor::kInitialWidth;
constexpr int kEditorHeight = VeltorTromzEditor::kInitialHeight;
// SCAN PLUGINS reads "SCANNING..." while plug-in discovery runs, for as long as this machine's
// installed plug-ins take to probe, and the status line follows the background jobs of the
// first start: their places are left out of the comparison.
const juce::Rectangle<int> kScanButtonInEditor { 877, 330, 135, 28 };
const juce::Rectangle<int> kStatusLineInEditor { 476, 216, 536, 36 };

// The program's window as the screen shows it, with those places blanked; an invalid
// image until it is drawn.
juce::Image windowArea(const juce::Image& screen)
{
    const auto area = screenimage::drawnArea(screen);
    if (area.getWidth() < kWindowMinimumWidth || area.getHeight() < kEditorHeight)
        return {};
    auto window = screen.getClippedImage(area).createCopy();
    // The frame draws an even border round the editor and its title bar above it.
    const int border = (area.getWidth() - kEditorWidth) / 2;
    const juce::Point<int> editorCorner { border, area.getHeight() - kEditorHeight - border };
    juce::Graphics g(window);
    g.setColour(juce::Colours::black);
    g.fillRect(kScanButtonInEditor + editorCorner);
    g.fillRect(kStatusLineInEditor + editorCorner);
    return window;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getBounds() == b.getBounds()
           && referenceimage::differingPixels(a, b, 0).pixels == 0;
}
} // namespace

TEST(ProgramWindow, opensOnTheDefaultSongsLanesAsItsReferenceShows)
{
    const PrivateDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";

    // A first start: no window place or device set-up from an earlier run.
    windowsettings::storageOptions("VELTOR Tromz").getDefaultFile().deleteFile();
    const auto folder = sandbox::freshFolder("program-window");
    const auto output = folder.getChildFile("output.txt");
    const auto screenFile = folder.getChildFile("screen.png");

    auto program = runningprogram::start(VELTOR_PROGRAM_PATH, output, { { "DISPLAY", display.getName().toStdString() } });
    ASSERT_GT(program.pid, 0);

    juce::Image shown, previous;
    juce::String difference = "the window never showed";
    const bool matched = program.waitFor(kShowBound, [&] {
        if (program.pollExit())
            return true;
        shown = windowArea(display.grabScreen(screenFile));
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
