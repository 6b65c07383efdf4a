#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

// An X server of the test's own (Xvfb, 1280x1024, 24-bit colour) for tests that start the real
// program: its screen does not depend on the display the tests run under, and nothing else
// draws on it. The server picks a free display number itself.
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();

    bool isRunning() const { return serverPid > 0 && name.isNotEmpty(); }
    /** The display name, e.g. ":3"; empty when the server did not start. */
    const juce::String& getName() const { return name; }

    /** Grabs the whole screen without the pointer; an invalid image when the grab failed. */
    juce::Image grabScreen(const juce::File& scratch) const;

    /** Runs a command of the xdotool program against this display; true when it ended with 0. */
    bool xdotool(const juce::StringArray& arguments, juce::String* output = nullptr) const;

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    pid_t serverPid = -1;
    juce::String name;
};

namespace screenimage
{
/** The bounds of what is not the bare black root window, or an empty rectangle. */
juce::Rectangle<int> drawnArea(const juce::Image& screen);
} // namespace screenimage
