#pragma once

#include "local-renderer/render-job.h"

#include <juce_core/juce_core.h>

#include <functional>

// One local take: the job composed by the studio's composer exactly as GENERATE composes a song,
// rendered offline through the studio's engine, part and stem chains and master chain into the
// take folder: the mix, the separated stems and composition.json (the song's notes per lane and
// part, its tempo and key, and the stems). Every file is written under a temporary name and
// moved to its own only when all of them are complete.
namespace takerender
{
inline constexpr const char* kMixFileName = "mix.wav";
inline constexpr const char* kCompositionFileName = "composition.json";
inline constexpr double kSampleRate = 44100.0;
inline constexpr int kBlockSize = 512;

/** How the render reports: a status line, and a progress line for the render log. */
struct Progress
{
    std::function<void(const juce::String&)> status;
    std::function<void(const juce::String&)> log;
};

/** Renders the job into the folder; the message for the user, empty on success. */
juce::String renderTake(const RenderJob& job, const juce::File& takeFolder, const Progress& progress);
} // namespace takerender
