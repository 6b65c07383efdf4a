#pragma once

// Things a producer's folders can hold that are not plain files and folders.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace hostile
{
/** Two links "a" and "b" inside folder, both leading to its parent: a walk that follows
    links without remembering where it has been goes down 2^n paths and never ends. */
inline void makeLinkLoops(const juce::File& folder)
{
    ASSERT_TRUE(folder.createDirectory().wasOk());
    for (const char* name : { "a", "b" })
        ASSERT_EQ(::symlink("..", folder.getChildFile(name).getFullPathName().toRawUTF8()), 0) << name;
}

/** A named pipe: opening it for reading waits for a writer that never comes. */
inline void makePipe(const juce::File& file)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
}

/** A link to a device that never runs out of bytes. */
inline void makeEndlessDeviceLink(const juce::File& file)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ(::symlink("/dev/zero", file.getFullPathName().toRawUTF8()), 0);
}
} // namespace hostile
