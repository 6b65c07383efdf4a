#pragma once

#include "fx/effect-rack-slots.h"
#include "fx/mix-fx.h"

// The studio's own insert chain on one rack channel, with a channel volume.

/** The volume at or below which a stock chain silences its channel. */
inline constexpr float kSilentVolumeDb = -100.0f;

struct StockFxChain
{
    StemFxParams params = stockChainDefaults();
    MixFx chain;
    float volume = 0.0f; // dB; 0 = unity
};

/** A chain changes the audio when its volume is not 0 dB, or when it is enabled with at
    least one of its five stages not bypassed. */
bool isStockChainActive(const StemFxParams& params, float volumeDb);

/** The linear gain of a channel volume: 0 at or below -100 dB. */
float stockChainGain(float volumeDb);

/** Pushes the chain's settings into its DSP (its volume is applied separately). */
void applyStockFxParams(StockFxChain& chain);
