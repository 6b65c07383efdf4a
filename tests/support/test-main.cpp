#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    sandbox::enter();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // The framework's desktop runs a child program for the dark-mode setting when it is
        // first used. It is made here, before any test starts a thread: a child forked while
        // another thread holds the sanitizer's allocator lock never reaches that program and
        // spins for ever after its test has ended.
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
            juce::Desktop::getInstance();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    sandbox::leave();
    return result;
}
