/*
 * Maps track and part numbers to one flat slot array and copies slots out under a lock, which one
 * reader waits for and the other only tries.
 */
#include "engine/sample-bank.h"

#include <algorithm>

int SampleBank::slotIndex(int track, int part)
{
    if (track < 0 || track >= kTrackSlots)
        return -1;
    if (part < 0)
        return track;
    // Track 2, part 9 gives 8 + 2 * 8 + 7 = 31: parts past the last share its slot.
    return kTrackSlots + track * kPartsPerTrack + std::min(part, kPartsPerTrack - 1);
}

LoadedSample SampleBank::getSlot(int track, int part) const
{
    const int index = slotIndex(track, part);
    if (index < 0)
        return {};
    const juce::ScopedLock scoped(lock);
    return slots[(size_t) index];
}

bool SampleBank::tryGetSlot(int track, int part, LoadedSample& out) const
{
    const int index = slotIndex(track, part);
    if (index < 0)
    {
        out = {};
        return true;
    }
    const juce::ScopedTryLock scoped(lock);
    if (!scoped.isLocked())
        return false;
    out = slots[(size_t) index];
    return true;
}
