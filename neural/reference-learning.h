#pragma once

#include "neural/reference-features.h"

#include <juce_core/juce_core.h>

// The learning pass of one genre family: measures the reference audio in the family's
// learning folder (at most 32 new files a pass, features reused by file signature), keeps
// every valid measurement in the learning archive, rebuilds the family's profile, and
// deletes the studio's copies of references learned 30 days ago.
namespace referencelearning
{
inline constexpr const char* kAlreadyRunning = "Audio analysis already running";
inline constexpr const char* kNoFolder = "Add reference audio to start learning";
inline constexpr const char* kRunningElsewhere = "Audio analysis already running in another instance";
inline constexpr const char* kArchiveUnreadable = "Learning archive unreadable; audio cleanup skipped";
inline constexpr const char* kArchiveNotSaved = "Could not save learning archive; audio cleanup skipped";
inline constexpr const char* kProfileNotSaved = "Could not save audio profile; audio cleanup skipped";
inline constexpr const char* kStopped = "Audio analysis stopped; nothing saved";

inline constexpr int kMostAnalysesPerPass = 32;
inline constexpr juce::int64 kKeepLearnedAudioMs = 2592000000; // 30 days

/** Runs one pass over familyFolder for family at nowMs (milliseconds since 1970; every age
    is measured against it) and returns its one-line status. Audio is deleted only when it
    is a copy of a file still in originalsFolder (same name, size and modification time)
    that arrived no later than its learning time, so the user's own audio is never lost.
    shouldStop is asked before every file and every block of audio analysed: when it says
    stop before the learning files are written the pass returns kStopped at once, having
    written and deleted nothing; during the clean-up it ends the clean-up. Never creates
    familyFolder. */
juce::String runReferenceLearning(const juce::File& familyFolder, const juce::String& family, juce::int64 nowMs,
                                  const juce::File& originalsFolder, const ShouldStop& shouldStop);

/** The name of the inter-process lock that keeps two instances out of one family folder. */
juce::String learningLockName(const juce::File& familyFolder);
} // namespace referencelearning
