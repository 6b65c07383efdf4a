#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** One renderer script running as a child process. Its arguments go to the program as an
    array, never through a shell; its standard input, output and error go to /dev/null, so
    a chatty script never blocks on a full pipe. The exit status is read with waitpid, so a
    child ended by a signal is told apart from one that exited. The child leads a process
    group of its own, so whatever it starts is stopped with it: a kill, and the end of the
    object, take the whole group down and wait until none of it runs. */
class ScriptProcess
{
public:
    enum class Ending
    {
        running,
        exited,   // exitCode holds the code
        signalled // killed by a signal, ours or anyone's
    };

    ScriptProcess() = default;
    ~ScriptProcess();

    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

    /** Starts arguments[0] with the array; false when the program could not be started. */
    bool start(const juce::StringArray& arguments);

    /** Reaps the child without waiting; true while it runs. Once it has ended, what is left
        of its group is stopped (waiting up to 5 s) before it is reaped. */
    bool isRunning();

    /** SIGKILL to the child's whole group, then waits up to timeoutMs for the child and
        everything it started to end. */
    void kill(int timeoutMs);

    /** Waits up to timeoutMs for the child to end; true when it has. */
    bool waitForEnd(int timeoutMs);

    Ending ending() const { return state; }

    /** The exit code once the child has exited by itself; -1 otherwise. */
    int code() const { return exitCode; }

    /** True only when the child exited by itself with code 0. */
    bool succeeded() const { return state == Ending::exited && exitCode == 0; }

private:
    /** SIGKILL to what is left of the group until none of it runs or timeoutMs has passed;
        only while the ended child is not yet reaped. */
    void endGroup(int timeoutMs);

    pid_t pid = 0;
    Ending state = Ending::running;
    int exitCode = -1;
};

/** [interpreter, full path of the script, full path of the job file]. */
juce::StringArray scriptCommand(const juce::File& interpreter, const juce::File& script, const juce::File& jobFile);
