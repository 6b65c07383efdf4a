#pragma once

// The display of a test program that loads plug-ins.
namespace testdisplay
{
/** JUCE installs a forgiving X error handler only inside an application object; a test
    program has none, and Xlib's default handler ends the process on the first harmless
    error of a window without a window manager (Xvfb). */
void ignoreXErrorsAsAnApplicationWould();

/** Connects to the display before a plug-in does: a plug-in with its own copy of the
    framework puts back, when it unloads, the X error handler it found, which must be ours. */
void openBeforePlugins();
} // namespace testdisplay
