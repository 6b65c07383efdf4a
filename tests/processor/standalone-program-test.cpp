/*
 * Runs the built program once for each damaged settings file and checks that it moves the file
 * aside with its bytes unchanged, keeps running and leaves with status 0 on a keyboard break. Each
 * round writes the damage to the default settings location, starts the program and polls it. Its
 * output goes to a file that failed expectations print.
 */
#include "processor/window-settings.h"

#include "settings-fixtures.h"
#include "support/running-program.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace
{
// Generous bounds for a sanitizer build on a busy machine; a healthy start takes seconds.
constexpr auto kStartBound = std::chrono::seconds(180);
constexpr auto kQuitBound = std::chrono::seconds(180);

runningprogram::RunningProgram start(const juce::File& output)
{
    return runningprogram::start(VELTOR_PROGRAM_PATH, output);
}
} // namespace

TEST(StandaloneProgram, startsAndQuitsCleanlyWithEachDamagedSettingsFile)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "the program needs a display: run the tests under xvfb-run";

    const auto settingsFile = windowsettings::storageOptions("VELTOR Tromz").getDefaultFile();
    const auto aside = settingsFile.getSiblingFile(settingsFile.getFileName() + ".damaged");
    for (const auto& damaged : settingsfixture::damagedSettingsFiles())
    {
        SCOPED_TRACE(damaged.name);
        settingsFile.getParentDirectory().createDirectory();
        // A file left from the round before would end the wait below at once, before this round's
        // program had done anything.
        aside.deleteRecursively();
        ASSERT_TRUE(settingsFile.replaceWithData(damaged.bytes.data(), damaged.bytes.size()));
        const auto output = sandbox::freshFolder("program-run").getChildFile("output.txt");

        auto program = start(output);
        // Fatal, because kill with a pid of 0 or -1 would signal a whole group of processes, the
        // tests among them.
        ASSERT_GT(program.pid, 0);
        // The damaged file is set aside before the framework reads settings; from then on a
        // keyboard break quits the program through its message loop.
        const bool setAside = program.waitFor(kStartBound, [&] { return aside.exists() || program.pollExit(); });
        // The wait also ends when the program exits, so an early crash fails here without using up
        // the 180 seconds. That is why the file and the running program are both checked again.
        EXPECT_TRUE(setAside && aside.exists() && !program.pollExit()) << output.loadFileAsString();

        if (!program.pollExit())
            ::kill(program.pid, SIGINT);
        const bool quit = program.waitFor(kQuitBound, [&] { return program.pollExit(); });
        program.killIfRunning();
        EXPECT_TRUE(quit) << "the program did not quit on a keyboard break\n" << output.loadFileAsString();
        // The exit code has a meaning only after a normal exit, so that is tested first; an end by
        // signal fails.
        EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
            << "status " << program.status << "\n" << output.loadFileAsString();

        juce::MemoryBlock kept;
        EXPECT_TRUE(aside.loadFileAsData(kept));
        EXPECT_EQ(kept, juce::MemoryBlock(damaged.bytes.data(), damaged.bytes.size()));
    }
}
