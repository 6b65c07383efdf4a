/*
 * Brings up JUCE's desktop before the X error handling is set.
 */
#include "support/host-display.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testdisplay
{
void openBeforePlugins()
{
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrorsAsAnApplicationWould();
}
} // namespace testdisplay
