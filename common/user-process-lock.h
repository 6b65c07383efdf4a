#pragma once

#include <juce_core/juce_core.h>

/** A lock shared by every process of one user, entered without waiting. Its file lies in
    the temporary folder and its name carries the user's name, so two users (or two test
    sandboxes) never share it. The lock is released when the object goes or the process
    ends, however it ends. */
class UserProcessLock
{
public:
    explicit UserProcessLock(const juce::String& name);
    ~UserProcessLock();

    UserProcessLock(const UserProcessLock&) = delete;
    UserProcessLock& operator=(const UserProcessLock&) = delete;

    /** True when this object now holds the lock; false at once when another process does. */
    bool tryEnter();

    /** The lock file for a name, for processes that are not this program. */
    static juce::File fileFor(const juce::String& name);

private:
    juce::File file;
    int descriptor = -1;
};
