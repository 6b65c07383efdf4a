#include "neural/script-process.h"

#include "neural/process-group.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace
{
constexpr int kReapPollMs = 10;
constexpr int kLeftoverWaitMs = 5000;
}

ScriptProcess::~ScriptProcess()
{
    // A child still running when its owner goes is never left behind as a zombie, and
    // nothing it started outlives it.
    if (pid > 0 && state == Ending::running)
        kill(kLeftoverWaitMs);
}

bool ScriptProcess::start(const juce::StringArray& arguments)
{
    if (pid > 0 || arguments.isEmpty() || ! juce::File::isAbsolutePath(arguments[0]))
        return false;

    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The child starts with default signal handling, whatever the studio has installed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Its own process group (numbered by its pid), so one signal reaches everything it starts.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;

    pid = child;
    state = Ending::running;
    return true;
}

bool ScriptProcess::isRunning()
{
    if (pid <= 0 || state != Ending::running)
        return false;

    // Looked at without reaping: while the ended child is not reaped its pid stays taken,
    // so the group's number cannot pass to another process before its rest is stopped.
    siginfo_t info {};
    const int looked = ::waitid(P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT);
    // Interrupted before it could look: nothing is known, and the blocking reap below is only
    // for a child known to have ended (or no longer ours), so the next poll looks again.
    if ((looked == 0 && info.si_pid == 0) || (looked == -1 && errno == EINTR))
        return true;
    if (info.si_pid == pid)
        endGroup(kLeftoverWaitMs);

    int status = 0;
    pid_t reaped = -1;
    do
        reaped = ::waitpid(pid, &status, 0);
    while (reaped == -1 && errno == EINTR);
    if (reaped == pid && WIFEXITED(status))
    {
        state = Ending::exited;
        exitCode = WEXITSTATUS(status);
    }
    else
    {
        // Ended by a signal, or its status is lost: never read as a clean exit.
        state = Ending::signalled;
    }
    return false;
}

bool ScriptProcess::waitForEnd(int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep(kReapPollMs);
    }
    return true;
}

void ScriptProcess::kill(int timeoutMs)
{
    if (pid > 0 && isRunning())
    {
        ::kill(-pid, SIGKILL);
        waitForEnd(timeoutMs);
    }
}

void ScriptProcess::endGroup(int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (processgroup::hasRunningMembers(pid))
    {
        ::kill(-pid, SIGKILL);
        if (juce::Time::getMillisecondCounter() >= deadline)
            return;
        juce::Thread::sleep(kReapPollMs);
    }
}

juce::StringArray scriptCommand(const juce::File& interpreter, const juce::File& script, const juce::File& jobFile)
{
    return { interpreter.getFullPathName(), script.getFullPathName(), jobFile.getFullPathName() };
}
