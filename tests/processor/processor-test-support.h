#pragma once

#include "processor/veltor-tromz-processor.h"

#include <gtest/gtest.h>

// What the processor's tests share: waiting for its background worker and for messages,
// reading its tempo.
namespace processortest
{
/** Waits until every job posted so far has run: the pool has one worker and runs in order. */
inline void drainPool(VeltorTromzProcessor& processor)
{
    juce::WaitableEvent done;
    processor.jobPool.addJob([&done] { done.signal(); });
    ASSERT_TRUE(done.wait(120000));
}

/** Runs the message loop until the condition holds or the generous limit passes. */
template <typename Condition>
bool pumpUntil(Condition condition)
{
    for (int round = 0; round < 1200 && !condition(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    return condition();
}

inline int bpmParameterOf(VeltorTromzProcessor& processor)
{
    return dynamic_cast<juce::AudioParameterInt&>(*processor.parameters.getParameter("bpm")).get();
}
} // namespace processortest
