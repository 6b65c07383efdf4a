#pragma once

#include "support/private-display.h"
#include "support/running-program.h"

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <optional>

// Drives the real program's window on a display of the test's own the way a producer does:
// with the pointer and the keyboard (synthesised input events), and looks at what the screen
// shows. Positions come from the window's own layout functions, relative to the editor's
// top-left corner inside the framework's window frame.
class ProgramDriver
{
public:
    ProgramDriver(const PrivateDisplay& display, runningprogram::RunningProgram& program, juce::File scratchFolder);

    /** Finds the program's window and the editor's corner on the screen; false until it is mapped. */
    bool locateWindow();

    bool click(juce::Point<int> inEditor) const;
    bool clickCentre(juce::Rectangle<int> inEditor) const { return click(inEditor.getCentre()); }
    /** A click as a hand makes it: the pointer rests on the spot, then the button is held a
        moment. The framework's popup menus watch the button's state rather than take clicks,
        and miss a press and release that come at once. */
    bool holdClick(juce::Point<int> inEditor) const;
    bool type(const juce::String& text) const;
    /** Presses a key by its xdotool name, e.g. "Return", "ctrl+z". */
    bool key(const juce::String& name) const;

    /** Whether a window of exactly this title shows (a dialog of the program's). */
    bool showsWindow(const juce::String& title) const { return windowCorner(title).has_value(); }

    /** Answers the framework's own file dialog of this title (the desktop offers no file
        chooser program here): types the whole path into its file name box and confirms it
        twice, which first moves the dialog into the path's folder. False when the dialog did
        not show, or stayed, within the bound. */
    bool answerFileDialog(const juce::String& title, const juce::File& path, std::chrono::seconds bound);

    /** The editor's area of the screen now (the window frame excluded); invalid when the grab failed. */
    juce::Image grabEditor() const;
    /** The colour of one editor pixel on a fresh grab. */
    juce::Colour colourAt(juce::Point<int> inEditor) const;

    /** Polls the condition until it holds, the program ends or the bound passes. */
    template <typename Condition>
    bool waitFor(std::chrono::seconds bound, Condition condition)
    {
        return program.waitFor(bound, [&] { return program.pollExit() || condition(); }) && !program.pollExit();
    }

    juce::Point<int> editorOrigin() const { return origin; }

private:
    /** The top-left corner of the visible window of exactly this title, if one shows. */
    std::optional<juce::Point<int>> windowCorner(const juce::String& title) const;

    const PrivateDisplay& display;
    runningprogram::RunningProgram& program;
    juce::File scratch;
    juce::Point<int> origin;
    bool located = false;
};
