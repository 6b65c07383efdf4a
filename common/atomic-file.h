#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Whole-file writes. A file is replaced only once every byte of its new content has reached
// the disk: the content goes into a hidden temporary file beside the target, every write is
// checked (a short write counts as a failure, as a full disk gives one), the size on disk is
// compared with what was written, the data is synced, and only then is the temporary file
// renamed over the target. On any failure the temporary file is removed and the old file
// stays as it was, so a reader (or a crash at any point) sees the old content or the new.
namespace atomicfile
{
/** Writes the whole content into the stream it is given; false when it could not. The
    stream remembers any write that failed, even one whose result the writer ignored. */
using ContentWriter = std::function<bool(juce::OutputStream&)>;

/** When the disk is asked for what a write has put into the page cache. */
enum class Writeback
{
    /** All of it at the end, by the sync before the rename. */
    AtEnd,
    /** Every few megabytes while the content is written, so that the closing sync waits only
        for the last of it: for large files written on a thread that may wait on the disk. */
    AsWritten
};

/** Replaces target with what writeContent writes. The folder must exist. The new file
    keeps the permissions of the file it replaces. False when anything failed. */
bool replaceWith(const juce::File& target, const ContentWriter& writeContent, Writeback writeback = Writeback::AtEnd);

/** Replaces target with the bytes (an empty block gives an empty file). */
bool replaceBytes(const juce::File& target, const void* data, size_t size);
} // namespace atomicfile
