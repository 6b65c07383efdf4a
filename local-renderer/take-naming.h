#pragma once

#include "local-renderer/unnamed-file.h"

#include <functional>
#include <vector>

// The last step of a render: the take's audio files, complete but still without names, take
// their names, and only then is the file written that says the take is whole (composition.json,
// which the renderer's scripts read before they write a result). The slow part, syncing every
// file to the disk, happens before the first file takes its name, so a render killed at any
// point before the names leaves nothing under a final name.
namespace takenaming
{
enum class Step
{
    syncing,
    naming,
    writingLast,
};

/** Told before each step with the file's index (0 for the last file); a test stops the
    process there. */
using StepObserver = std::function<void(Step, size_t index)>;

enum class Failure
{
    none,
    audioFiles,
    lastFile,
};

/** Syncs every file, gives each its name, then calls writeLast. On a failure the names given
    so far are taken back, so no part of the take is left under its final name. */
Failure nameTake(const std::vector<UnnamedFile*>& files, const std::function<bool()>& writeLast,
                 const StepObserver& beforeStep = {});
} // namespace takenaming
