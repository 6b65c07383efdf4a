#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// File times to the millisecond, where the framework keeps only whole seconds.
namespace filetimes
{
/** When the file last arrived or changed its status (created, copied, renamed, touched), in
    milliseconds since 1970; never earlier than its arrival in its folder. 0 when it cannot
    be read. */
int64_t arrivalTimeMilliseconds(const juce::File& file);

/** When the file or folder's contents last changed, in milliseconds since 1970; 0 when it
    cannot be read. */
int64_t modificationTimeMilliseconds(const juce::File& file);

/** Sets the file's modification time to the millisecond, leaving its access time. */
bool setModificationTimeMilliseconds(const juce::File& file, int64_t milliseconds);
} // namespace filetimes
