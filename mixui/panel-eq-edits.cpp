/*
 * Serves the panels' EQ pages with fixed menu texts and band edits. Type, slope, add and delete
 * calls pass straight to the shared equaliser functions, while selection clamping and the two
 * resets are worked out here on the caller's state.
 */
#include "mixui/panel-eq-edits.h"

#include "fx/stem-fx-edits.h"

#include <algorithm>
#include <array>

namespace paneleq
{
namespace
{
constexpr int flatBandCount = 3;

// Checked before a band index reaches the array; negative indices and those past the bands in use
// fail.
bool isBand(const ParametricEqState& state, int band)
{
    return band >= 0 && band < eqBandsInUse(state);
}
} // namespace

juce::StringArray presetItems()
{
    return { "PRESETS", "Flat", "Low Cut", "High Cut", "Vocal Space", "Bass Cleanup", "Brightness", "Warmth" };
}

juce::StringArray typeItems()
{
    // Positions become item ids, so this order has to agree with eqTypeFromItemId and
    // eqTypeItemId.
    return { "Bell", "Low Shelf", "High Shelf", "High Pass", "Low Pass", "Notch" };
}

juce::StringArray slopeItems()
{
    return { "12 dB/oct", "24 dB/oct", "48 dB/oct" };
}

int typeForItem(int itemId)
{
    return eqTypeFromItemId(itemId);
}

int itemForType(int type)
{
    return eqTypeItemId(type);
}

int slopeForItem(int itemId)
{
    return eqSlopeFromItemId(itemId);
}

int itemForSlope(int slope)
{
    return eqSlopeItemId(slope);
}

bool bandHasSlope(int type)
{
    return eqBandHasSlope(type);
}

int clampedSelection(int selectedBand, int numBands)
{
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. Band 5
    // of 3 becomes 2.
    return std::clamp(selectedBand, 0, std::max(numBands - 1, 0));
}

int addBand(ParametricEqState& state, float frequency, float gainDb)
{
    return addEqBand(state, frequency, gainDb);
}

int deleteBand(ParametricEqState& state, int band)
{
    return deleteEqBand(state, band);
}

void resetToFlat(ParametricEqState& state)
{
    // The flat bands come from the defaults of ParametricEqState, so changing those defaults
    // changes this reset.
    const ParametricEqState flat;
    state.bypass = false;
    state.numBands = flatBandCount;
    std::copy(flat.bands, flat.bands + flatBandCount, state.bands);
}

bool resetBand(ParametricEqState& state, int band)
{
    if (!isBand(state, band))
        return false;
    resetEqBand(state.bands[band]);
    return true;
}
} // namespace paneleq
