/*
 * Decides whether a rack channel's own chain has any effect, turns its volume into a gain and
 * hands its settings to the DSP.
 */
#include "processor/stock-fx-chain.h"

#include "fx/stem-fx-bank.h"

#include <cmath>

bool isStockChainActive(const StemFxParams& params, float volumeDb)
{
    // The volume counts even when the chain itself is not enabled.
    if (volumeDb != 0.0f)
        return true;
    const bool anyStageOn = !params.eq.bypass || !params.compBypass || !params.delayBypass || !params.reverbBypass
                            || !params.limitBypass;
    return params.enabled && anyStageOn;
}

float stockChainGain(float volumeDb)
{
    // Written as a negated comparison so that NaN also gives silence; -20 dB gives 0.1.
    if (!(volumeDb > kSilentVolumeDb))
        return 0.0f;
    return std::pow(10.0f, volumeDb / 20.0f);
}

void applyStockFxParams(StockFxChain& chain)
{
    applyStemFxParams(chain.chain, chain.params);
}
