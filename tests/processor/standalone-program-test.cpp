#include "processor/window-settings.h"

#include "settings-fixtures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Generous bounds for a sanitizer build on a busy machine; a healthy start takes seconds.
constexpr auto kStartBound = std::chrono::seconds(180);
constexpr auto kQuitBound = std::chrono::seconds(180);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

struct RunningProgram
{
    pid_t pid = -1;
    int status = 0;
    bool exited = false;

    bool pollExit()
    {
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        return exited;
    }

    template <typename Condition>
    bool waitFor(std::chrono::seconds bound, Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(kPollInterval);
        }
        return condition();
    }

    void killIfRunning()
    {
        if (!pollExit())
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            exited = true;
        }
    }
};

// Starts the real program with its output in a file; it inherits the sandbox's HOME.
RunningProgram start(const juce::File& output)
{
    const std::string program = VELTOR_PROGRAM_PATH;
    const std::string outputPath = output.getFullPathName().toStdString();
    // System libraries that the program opens for its display and audio devices keep memory
    // that the leak checker reports at exit; what is tested here is that the program runs.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string childSanitizerOptions = std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":detect_leaks=0";
    RunningProgram running;
    running.pid = ::fork();
    if (running.pid == 0)
    {
        const int descriptor = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(descriptor, STDOUT_FILENO);
        ::dup2(descriptor, STDERR_FILENO);
        ::setenv("ASAN_OPTIONS", childSanitizerOptions.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return running;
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
        aside.deleteRecursively();
        ASSERT_TRUE(settingsFile.replaceWithData(damaged.bytes.data(), damaged.bytes.size()));
        const auto output = sandbox::freshFolder("program-run").getChildFile("output.txt");

        auto program = start(output);
        ASSERT_GT(program.pid, 0);
        // The damaged file is set aside before the framework reads settings; from then on a
        // keyboard break quits the program through its message loop.
        const bool setAside = program.waitFor(kStartBound, [&] { return aside.exists() || program.pollExit(); });
        EXPECT_TRUE(setAside && aside.exists() && !program.pollExit()) << output.loadFileAsString();

        if (!program.pollExit())
            ::kill(program.pid, SIGINT);
        const bool quit = program.waitFor(kQuitBound, [&] { return program.pollExit(); });
        program.killIfRunning();
        EXPECT_TRUE(quit) << "the program did not quit on a keyboard break\n" << output.loadFileAsString();
        EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
            << "status " << program.status << "\n" << output.loadFileAsString();

        juce::MemoryBlock kept;
        EXPECT_TRUE(aside.loadFileAsData(kept));
        EXPECT_EQ(kept, juce::MemoryBlock(damaged.bytes.data(), damaged.bytes.size()));
    }
}
