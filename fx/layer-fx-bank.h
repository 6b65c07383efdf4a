#pragma once

#include "fx/stem-fx-bank.h"

#include <juce_core/juce_core.h>

#include <array>

/** Part (layer) indices that have a chain of their own on every track. */
constexpr int fxLayerCount = 8;

/** The part chains of the mix: one stem bank per part index, so every (track, part) bus has a
    chain, plus a gain per bus. The render engine, the part-effects trees and the part-gain
    setter reach banks and partGainDb under the lock; the audio thread blocks on it, which is
    why it is a recursive lock with priority inheritance. */
class LayerFxBank
{
public:
    LayerFxBank();
    ~LayerFxBank();
    LayerFxBank(const LayerFxBank&) = delete;
    LayerFxBank& operator=(const LayerFxBank&) = delete;

    /** Applies waiting settings, then clears every chain's delay, reverb and filter state. */
    void reset();

    /** Every part channel returns to the defaults, disabled, and every part gain to 0 dB. */
    void resetToDefaults();

    juce::CriticalSection lock;
    std::array<StemFxBank, fxLayerCount> banks;
    /** [part][track], in dB. */
    float partGainDb[fxLayerCount][stemChannelCount] {};
};
