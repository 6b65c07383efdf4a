/*
 * Holds equaliser bands to their accepted ranges; sanitiseEqParams limits the count first, so its
 * loop stays inside the band array.
 */
#include "fx/eq-settings.h"

#include "fx/fx-settings.h"

#include <algorithm>

namespace
{
bool isPassType(int type)
{
    return type == eqtype::lowPass || type == eqtype::highPass;
}
} // namespace

EqBand clampedEqBand(const EqBand& band)
{
    EqBand result = band;
    result.freq = clampSetting(band.freq, 20.0f, 20000.0f);
    result.gain = clampSetting(band.gain, -24.0f, 24.0f);
    result.q = clampSetting(band.q, 0.1f, 20.0f);
    // Other types ignore the slope, so a leftover value is reset to 0.
    if (!isPassType(band.type))
        result.slope = 0;
    return result;
}

void sanitiseEqParams(ParametricEqState& state)
{
    state.numBands = std::clamp(state.numBands, 0, maxEqBands);
    for (int i = 0; i < state.numBands; ++i)
        state.bands[i] = clampedEqBand(state.bands[i]);
}
