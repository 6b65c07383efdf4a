#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The real studio program started as a child of a test, with its output in a file. It inherits
// the sandbox's HOME and TMPDIR, so everything it writes stays in the sandbox.
namespace runningprogram
{
inline constexpr auto kPollInterval = std::chrono::milliseconds(50);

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

    /** Polls the condition until it holds or the bound has passed; the result of the last poll. */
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

/** Starts the program at the path with its standard output and error in the file, with the
    given environment variables set on top of the test's own. */
inline RunningProgram start(const std::string& program, const juce::File& output,
                            const std::vector<std::pair<std::string, std::string>>& environment = {})
{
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
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return running;
}
} // namespace runningprogram
