#pragma once

#include "sounds/loaded-sample.h"

#include <juce_core/juce_core.h>

#include <array>

/** The user's own samples: slot t replaces the sound of track t, slot 8 + t × 8 + min(p, 7)
    the sound of part p of track t. Written by project loading, read by the render engine. */
struct SampleBank
{
    static constexpr int kTrackSlots = 8;
    static constexpr int kPartsPerTrack = 8;
    static constexpr int kSlotCount = kTrackSlots + kTrackSlots * kPartsPerTrack;

    /** The slot of a track (part below 0) or of one of its parts; -1 for a track outside 0..7. */
    static int slotIndex(int track, int part);

    /** A copy of the slot (the audio is shared), taken under the lock; an empty sample for a
        track outside 0..7. */
    LoadedSample getSlot(int track, int part) const;

    /** Audio thread: as getSlot, but only try-locks. False when another thread holds the bank,
        in which case out is left as it was. */
    bool tryGetSlot(int track, int part, LoadedSample& out) const;

    juce::CriticalSection lock;
    std::array<LoadedSample, kSlotCount> slots;
};
