#include "mixui/panel-eq-edits.h"

#include <algorithm>
#include <array>

namespace paneleq
{
namespace
{
// Menu order puts high pass before low pass, unlike the type codes.
constexpr std::array<int, 6> typesInMenuOrder { eqtype::bell,     eqtype::lowShelf, eqtype::highShelf,
                                                eqtype::highPass, eqtype::lowPass,  eqtype::notch };
constexpr int slopeCount = 3;
constexpr float newBandQ = 0.8f;
constexpr float resetQ = 0.7f;
constexpr int flatBandCount = 3;

int bandsInUse(const ParametricEqState& state)
{
    return std::clamp(state.numBands, 0, maxEqBands);
}

bool isBand(const ParametricEqState& state, int band)
{
    return band >= 0 && band < bandsInUse(state);
}
} // namespace

juce::StringArray presetItems()
{
    return { "PRESETS", "Flat", "Low Cut", "High Cut", "Vocal Space", "Bass Cleanup", "Brightness", "Warmth" };
}

juce::StringArray typeItems()
{
    return { "Bell", "Low Shelf", "High Shelf", "High Pass", "Low Pass", "Notch" };
}

juce::StringArray slopeItems()
{
    return { "12 dB/oct", "24 dB/oct", "48 dB/oct" };
}

int typeForItem(int itemId)
{
    if (itemId < 1 || itemId > static_cast<int>(typesInMenuOrder.size()))
        return eqtype::bell;
    return typesInMenuOrder[static_cast<size_t>(itemId - 1)];
}

int itemForType(int type)
{
    const auto found = std::find(typesInMenuOrder.begin(), typesInMenuOrder.end(), type);
    return found == typesInMenuOrder.end() ? 1 : static_cast<int>(found - typesInMenuOrder.begin()) + 1;
}

int slopeForItem(int itemId)
{
    return itemId >= 2 && itemId <= slopeCount ? itemId - 1 : 0;
}

int itemForSlope(int slope)
{
    return slope >= 1 && slope < slopeCount ? slope + 1 : 1;
}

bool bandHasSlope(int type)
{
    return type == eqtype::lowPass || type == eqtype::highPass;
}

int clampedSelection(int selectedBand, int numBands)
{
    return std::clamp(selectedBand, 0, std::max(numBands - 1, 0));
}

int addBand(ParametricEqState& state, float frequency, float gainDb)
{
    if (state.numBands >= maxEqBands)
        return -1;
    const int index = std::max(state.numBands, 0);
    state.bands[index] = { eqtype::bell, std::clamp(frequency, 20.0f, 20000.0f), gainDb, newBandQ, 0, false };
    state.numBands = index + 1;
    return index;
}

int deleteBand(ParametricEqState& state, int band)
{
    if (!isBand(state, band) || state.numBands <= 1)
        return -1;
    state.numBands = bandsInUse(state);
    std::move(state.bands + band + 1, state.bands + state.numBands, state.bands + band);
    --state.numBands;
    return std::min(band, state.numBands - 1);
}

void resetToFlat(ParametricEqState& state)
{
    const ParametricEqState flat;
    state.bypass = false;
    state.numBands = flatBandCount;
    std::copy(flat.bands, flat.bands + flatBandCount, state.bands);
}

bool resetBand(ParametricEqState& state, int band)
{
    if (!isBand(state, band))
        return false;
    auto& target = state.bands[band];
    target.gain = 0.0f;
    target.q = resetQ;
    target.bypass = false;
    if (bandHasSlope(target.type))
        target.slope = 0;
    return true;
}
} // namespace paneleq
