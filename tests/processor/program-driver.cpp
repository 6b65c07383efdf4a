#include "program-driver.h"

namespace
{
constexpr int kEditorWidth = 1040;
constexpr int kEditorHeight = 760;
constexpr const char* kWindowTitle = "^VELTOR Tromz$";
const juce::Point<int> kRestingSpot { 600, 60 };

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

bool ProgramDriver::locateWindow()
{
    juce::String found;
    if (!display.xdotool({ "search", "--onlyvisible", "--name", kWindowTitle }, &found))
        return false;
    const auto window = juce::StringArray::fromLines(found.trim())[0].trim();
    juce::String geometry;
    if (window.isEmpty() || !display.xdotool({ "getwindowgeometry", "--shell", window }, &geometry))
        return false;
    const int x = shellValue(geometry, "X"), y = shellValue(geometry, "Y");
    const int width = shellValue(geometry, "WIDTH"), height = shellValue(geometry, "HEIGHT");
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

bool ProgramDriver::type(const juce::String& text) const
{
    return located && display.xdotool({ "type", "--delay", "30", text });
}

bool ProgramDriver::key(const juce::String& name) const
{
    return located && display.xdotool({ "key", name });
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
