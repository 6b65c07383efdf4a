/*
 * Starts an Xvfb server of its own for a test and gives access to it. The constructor forks the
 * server and learns its display number through a pipe; that number becomes the name that
 * grabScreen and xdotool hand to the external tools they run. The destructor stops the server.
 * drawnArea finds the part of a screen image that is not black.
 */
#include "support/private-display.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kServerStartMs = 30000;
constexpr int kToolTimeoutMs = 60000;

// Reads the display number the server writes once it accepts connections.
juce::String readDisplayNumber(int descriptor)
{
    // The digits are read one at a time and count only when the newline arrives, so a timeout or
    // an early end gives an empty string.
    juce::String number;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kServerStartMs);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd waiting { descriptor, POLLIN, 0 };
        if (::poll(&waiting, 1, 500) <= 0)
            continue;
        char byte = 0;
        if (::read(descriptor, &byte, 1) != 1)
            break;
        if (byte == '\n')
            return number;
        number << juce::String::charToString(static_cast<juce::juce_wchar>(byte));
    }
    return {};
}

bool runTool(const juce::StringArray& command, juce::String* output)
{
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return false;
    const auto text = child.readAllProcessOutput();
    if (!child.waitForProcessToFinish(kToolTimeoutMs))
    {
        child.kill();
        return false;
    }
    if (output != nullptr)
        *output = text;
    return child.getExitCode() == 0;
}
} // namespace

PrivateDisplay::PrivateDisplay()
{
    std::array<int, 2> pipeEnds {};
    // A plain pipe, without close-on-exec, because the server must inherit the write end.
    if (::pipe(pipeEnds.data()) != 0)
        return;
    serverPid = ::fork();
    if (serverPid == 0)
    {
        ::close(pipeEnds[0]);
        const auto descriptor = std::to_string(pipeEnds[1]);
        // -noreset: the program and the test's driver come and go, and a server resetting
        // as its last client leaves drops whichever one connects in that moment.
        ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // With the parent's write end closed, a server that ends early or could not be executed brings
    // the read in readDisplayNumber to end of file instead of waiting out the timeout.
    if (serverPid > 0)
    {
        const auto number = readDisplayNumber(pipeEnds[0]);
        if (number.isNotEmpty())
            name = ":" + number;
    }
    ::close(pipeEnds[0]);
}

PrivateDisplay::~PrivateDisplay()
{
    // kill with 0 or -1 would signal a whole group of processes, not one server.
    if (serverPid <= 0)
        return;
    ::kill(serverPid, SIGTERM);
    int status = 0;
    ::waitpid(serverPid, &status, 0);
}

juce::Image PrivateDisplay::grabScreen(const juce::File& scratch) const
{
    // An older image must not pass for a new grab.
    scratch.deleteFile();
    if (!isRunning()
        || !runTool({ "ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-i", name, "-frames:v", "1",
                      "-y", scratch.getFullPathName() },
                    nullptr))
        return {};
    return juce::ImageFileFormat::loadFrom(scratch);
}

bool PrivateDisplay::xdotool(const juce::StringArray& arguments, juce::String* output) const
{
    if (!isRunning())
        return false;
    // xdotool has no display option of its own: it reads the environment, which a child inherits.
    juce::StringArray command { "env", "DISPLAY=" + name, "xdotool" };
    command.addArray(arguments);
    return runTool(command, output);
}

namespace screenimage
{
juce::Rectangle<int> drawnArea(const juce::Image& screen)
{
    if (!screen.isValid())
        return {};
    const juce::Image::BitmapData pixels(screen, juce::Image::BitmapData::readOnly);
    // The edges start inside out, so a wholly black screen leaves right below left and gives an
    // empty rectangle.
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
    // Both edges are drawn pixels, hence the + 1: left 10 and right 19 give a width of 10.
    return { left, top, right - left + 1, bottom - top + 1 };
}
} // namespace screenimage
