#include "program-driver.h"

#include "editor/veltor-tromz-editor.h"

namespace
{
// The program opens its window at the editor's first size, which every position here assumes.
constexpr int kEditorWidth = VeltorTromzEditor::kInitialWidth;
constexpr int kEditorHeight = VeltorTromzEditor::kInitialHeight;
constexpr const char* kWindowTitle = "^VELTOR Tromz$";
const juce::Point<int> kRestingSpot { 600, 60 };
// The file name box of the framework's file dialog at its default size (600 x 500).
const juce::Point<int> kDialogFileNameBox { 309, 437 };
constexpr int kDialogAttempts = 3;
// How long a hand rests on a spot and holds the button down, in seconds.
constexpr const char* kHandPause = "0.4";
constexpr auto kDialogAttemptBound = std::chrono::seconds(30);

int shellValue(const juce::String& shellLines, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines(shellLines))
        if (line.startsWith(name + "="))
            return line.fromFirstOccurrenceOf("=", false, false).getIntValue();
    return -1;
}
} // namespace

ProgramDriver::ProgramDriver(const PrivateDisplay& displayToUse, runningprogram::RunningProgram& programToDrive,
                             juce::File scratchFolder)
    : display(displayToUse), program(programToDrive), scratch(std::move(scratchFolder))
{
}

namespace
{
struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<WindowGeometry> visibleWindow(const PrivateDisplay& display, const juce::String& titlePattern)
{
    juce::String found;
    if (!display.xdotool({ "search", "--onlyvisible", "--name", titlePattern }, &found))
        return std::nullopt;
    const auto window = juce::StringArray::fromLines(found.trim())[0].trim();
    juce::String geometry;
    if (window.isEmpty() || !display.xdotool({ "getwindowgeometry", "--shell", window }, &geometry))
        return std::nullopt;
    return WindowGeometry { shellValue(geometry, "X"), shellValue(geometry, "Y"), shellValue(geometry, "WIDTH"),
                            shellValue(geometry, "HEIGHT") };
}
} // namespace

bool ProgramDriver::locateWindow()
{
    const auto window = visibleWindow(display, kWindowTitle);
    if (!window)
        return false;
    const int x = window->x, y = window->y, width = window->width, height = window->height;
    if (width < kEditorWidth || height < kEditorHeight)
        return false;
    // The frame draws an even border round the editor and its title bar above it.
    const int border = (width - kEditorWidth) / 2;
    origin = { x + border, y + height - kEditorHeight - border };
    located = true;
    return true;
}

bool ProgramDriver::click(juce::Point<int> inEditor) const
{
    // The pointer then rests on an empty spot of the title card, so no control shows a hover.
    const auto onScreen = origin + inEditor;
    const auto resting = origin + kRestingSpot;
    return located
           && display.xdotool({ "mousemove", "--sync", juce::String(onScreen.x), juce::String(onScreen.y), "click", "1",
                                "mousemove", "--sync", juce::String(resting.x), juce::String(resting.y) });
}

bool ProgramDriver::holdClick(juce::Point<int> inEditor) const
{
    const auto onScreen = origin + inEditor;
    const auto resting = origin + kRestingSpot;
    return located
           && display.xdotool({ "mousemove", "--sync", juce::String(onScreen.x), juce::String(onScreen.y), "sleep",
                                kHandPause, "mousedown", "1", "sleep", kHandPause, "mouseup", "1", "mousemove", "--sync",
                                juce::String(resting.x), juce::String(resting.y) });
}

bool ProgramDriver::type(const juce::String& text) const
{
    return located && display.xdotool({ "type", "--delay", "30", text });
}

bool ProgramDriver::key(const juce::String& name) const
{
    return located && display.xdotool({ "key", name });
}

std::optional<juce::Point<int>> ProgramDriver::windowCorner(const juce::String& title) const
{
    if (const auto window = visibleWindow(display, "^" + title + "$"))
        return juce::Point<int> { window->x, window->y };
    return std::nullopt;
}

bool ProgramDriver::answerFileDialog(const juce::String& title, const juce::File& path, std::chrono::seconds bound)
{
    std::optional<juce::Point<int>> corner;
    if (!waitFor(bound, [&] { return (corner = windowCorner(title)).has_value(); }))
        return false;
    // A loaded machine can lose typed keys, which leaves the dialog open on a wrong name: the
    // whole path is typed again then.
    for (int attempt = 0; attempt < kDialogAttempts; ++attempt)
    {
        const auto box = *corner + kDialogFileNameBox;
        // A path with a separator moves the dialog into its folder and leaves the name; the
        // second Return then answers with that name.
        const bool typed = display.xdotool({ "mousemove", "--sync", juce::String(box.x), juce::String(box.y), "click", "1" })
                           && key("ctrl+a") && type(path.getFullPathName()) && key("Return") && key("Return");
        if (typed && waitFor(kDialogAttemptBound, [&] { return !windowCorner(title).has_value(); }))
            return true;
        corner = windowCorner(title);
        if (!corner)
            return !program.pollExit();
    }
    return false;
}

juce::Image ProgramDriver::grabEditor() const
{
    const auto screen = display.grabScreen(scratch.getChildFile("screen.png"));
    if (!screen.isValid() || !located)
        return {};
    const juce::Rectangle<int> editor(origin.x, origin.y, kEditorWidth, kEditorHeight);
    if (!screen.getBounds().contains(editor))
        return {};
    return screen.getClippedImage(editor).createCopy();
}

juce::Colour ProgramDriver::colourAt(juce::Point<int> inEditor) const
{
    const auto image = grabEditor();
    if (!image.isValid() || !image.getBounds().contains(inEditor))
        return {};
    return image.getPixelAt(inEditor.x, inEditor.y);
}
