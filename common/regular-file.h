#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reading files that the user or another program controls. Only regular files are opened
// (never a FIFO, a device or a folder, which would block or never end), and only up to a
// size the caller names, so a damaged or hostile file costs at most that much memory.
namespace regularfile
{
/** True when the path (after following links) is a regular file of at most maxBytes. */
bool isRegularFileWithin(const juce::File& file, juce::int64 maxBytes);

/** The whole file when it is a regular file of at most maxBytes; nothing otherwise. The
    check is made on the opened descriptor, so a file swapped for a FIFO is never read. */
std::optional<juce::MemoryBlock> readBytes(const juce::File& file, juce::int64 maxBytes);

/** The whole file as text (see textdecoding::decode) under the same rules as readBytes. */
std::optional<juce::String> readText(const juce::File& file, juce::int64 maxBytes);
} // namespace regularfile
