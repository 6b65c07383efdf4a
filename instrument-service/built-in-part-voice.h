#pragma once

#include "instrument-service/part-render.h"

/** Slots of the built-in SoundFont bank that a render job may name. */
inline constexpr int kBuiltInSlotCount = 18;

/** A voice that plays one slot of the built-in SoundFont bank (preset 0, bus 0) at rate.
    Null with the failure message when the slot's font is not installed. */
std::unique_ptr<PartVoice> makeBuiltInPartVoice(int slot, double rate, juce::String& failure);
