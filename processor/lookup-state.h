#pragma once

#include <atomic>

/** What the processor shares with every background job and every message a job posts back.
    Jobs hold it by shared pointer, so it outlives the processor while one of them still runs;
    once `alive` is false nothing a job hands back touches the processor. */
struct LookupState
{
    std::atomic<bool> alive { true };
    /** A reference-learning job is queued or running. */
    std::atomic<bool> learningBusy { false };
    /** The number of the newest tempo lookup; a reply counts only while it is still the newest. */
    std::atomic<int> requestCounter { 0 };
};
