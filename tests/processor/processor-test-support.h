#pragma once

#include "processor/veltor-tromz-processor.h"

#include <gtest/gtest.h>

// What the processor's tests share: waiting for its background worker, reading its tempo.
namespace processortest
{
/** Waits until every job posted so far has run: the pool has one worker and runs in order. */
inline void drainPool(VeltorTromzProcessor& processor)
{
    juce::WaitableEvent done;
    processor.jobPool.addJob([&done] { done.signal(); });
    ASSERT_TRUE(done.wait(120000));
}

inline int bpmParameterOf(VeltorTromzProcessor& processor)
{
    return dynamic_cast<juce::AudioParameterInt&>(*processor.parameters.getParameter("bpm")).get();
}
} // namespace processortest
