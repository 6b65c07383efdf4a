#pragma once

#include <juce_core/juce_core.h>

// A small tmpfs mounted inside the sandbox, for tests of what a full disk does to a write.
// Mounting needs root, as CI has; elsewhere the disk is not mounted and the test skips:
//     SmallDisk disk;
//     if (!disk.isMounted()) GTEST_SKIP() << disk.whyNotMounted();
class SmallDisk
{
public:
    static constexpr juce::int64 kDefaultBytes = 512 * 1024;

    explicit SmallDisk(juce::int64 sizeBytes = kDefaultBytes);
    ~SmallDisk();

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted; }
    juce::String whyNotMounted() const { return reason; }

    /** The disk's root folder. */
    juce::File folder() const { return mountPoint; }

    /** Fills the disk with a file of its own until only freeBytes (whole pages) are free. */
    bool leaveFree(juce::int64 freeBytes);

    /** Removes the filling again. */
    void makeRoom();

    /** The names in the disk's root folder other than the filling, sorted. */
    juce::StringArray namesBesideFilling() const;

private:
    juce::File mountPoint;
    bool mounted = false;
    juce::String reason;
};
