/*
 * Installs an Xlib error handler that returns, where Xlib's default one ends the process.
 */
#include "support/host-display.h"

#include <X11/Xlib.h>

namespace testdisplay
{
namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrorsAsAnApplicationWould()
{
    XSetErrorHandler(ignoreXError);
}
} // namespace testdisplay
