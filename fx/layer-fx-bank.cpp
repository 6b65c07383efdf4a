/*
 * Returns the part chains and gains to a known state; both passes hold the lock throughout, so
 * audio waits for them.
 */
#include "fx/layer-fx-bank.h"

LayerFxBank::LayerFxBank()
{
    resetToDefaults();
}

LayerFxBank::~LayerFxBank() = default;

void LayerFxBank::reset()
{
    const juce::ScopedLock scoped(lock);
    for (auto& bank : banks)
    {
        bank.applyPendingParams();
        for (auto& chain : bank.chains)
            chain.reset();
    }
}

void LayerFxBank::resetToDefaults()
{
    const juce::ScopedLock scoped(lock);
    StemFxParams disabled;
    // A part chain does nothing until something enables it.
    disabled.enabled = false;
    for (auto& bank : banks)
    {
        bank.params.fill(disabled);
        // Filling params alone is not enough: each bank must also publish them, once its whole
        // array is written.
        bank.publishParams();
    }
    for (auto& gains : partGainDb)
        std::fill(std::begin(gains), std::end(gains), 0.0f);
}
