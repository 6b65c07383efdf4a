#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace accounttests
{
/** Runs the message loop (the test thread is the message thread) until done() holds; false
    when it still does not after a limit far beyond any loopback exchange. */
template <typename Condition>
bool dispatchUntil(Condition done)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

/** Sets an environment variable for one test and puts the old state back afterwards. */
class ScopedVariable
{
public:
    ScopedVariable(const char* nameToSet, const std::string& value) : name(nameToSet)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace accounttests
