#include <X11/Xlib.h>

namespace servicetest
{
namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// JUCE installs a forgiving X error handler only inside an application object; a test
// program has none, and Xlib's default handler ends the process on the first harmless
// error of a window without a window manager (Xvfb).
void ignoreXErrorsAsAnApplicationWould()
{
    XSetErrorHandler(ignoreXError);
}
} // namespace servicetest
