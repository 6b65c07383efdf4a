/*
 * Turns mix panel state into parameter writes and picks the effect chain whose meters a panel
 * shows, using free functions that keep no state of their own. Builders such as masterEqMirror and
 * masterResetWrites only return lists of ids and values; parameters change when a caller applies a
 * list, for example through writeChangedParameters. For meters, stemMeterChain yields a chain
 * pointer or null, and the four meter functions accept either.
 */
#include "editor/mix-binding-rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mixbinding
{
namespace
{
using panelparameters::ParameterWrite;
using panelparameters::plainValue;
using panelparameters::switchValue;

constexpr float highestMirroredQ = 8.0f;
constexpr float lowestMirroredQ = 0.1f;
constexpr float unchangedTolerance = 1.0e-5f;

struct MirroredBand
{
    const char* freq;
    const char* gain;
    const char* q;
};

// The position in this table is the band index in the EQ: entry 0 follows eq.bands[0], whatever
// frequency that band is set to.
constexpr std::array<MirroredBand, 3> mirroredBands { {
    { "fxEqLowFreq", "fxEqLowGain", "fxEqLowQ" },
    { "fxEqMidFreq", "fxEqMidGain", "fxEqMidQ" },
    { "fxEqHighFreq", "fxEqHighGain", "fxEqHighQ" },
} };
} // namespace

juce::String fxWindowName(int track, int part, const juce::String& vocalSlotName)
{
    // The order of the tests matters: -1 is caught first, and a REC channel such as 102 leaves
    // before stemName, which takes track numbers.
    if (track < 0)
        return "MASTER";
    if (track >= vocalChannelBase)
        return vocalSlotName;
    if (part < 0)
        return stemName(track);
    return stemName(track) + " / part " + juce::String(part + 1);
}

int layerBankFor(int part)
{
    // A negative part lands on bank 0, so a caller that uses -1 for "no part" has to test for it
    // before calling.
    return std::clamp(part, 0, fxLayerCount - 1);
}

std::vector<ParameterWrite> masterEqMirror(const ParametricEqState& eq)
{
    std::vector<ParameterWrite> writes;
    // A count of 5 gives 3 and a negative count gives 0, so the id table is not read past its end.
    const int mirrored = std::clamp(eq.numBands, 0, static_cast<int>(mirroredBands.size()));
    for (int index = 0; index < mirrored; ++index)
    {
        const auto& band = eq.bands[index];
        const auto& ids = mirroredBands[static_cast<size_t>(index)];
        writes.push_back(plainValue(ids.freq, band.freq));
        writes.push_back(plainValue(ids.gain, band.gain));
        // A Q of 12 is written as 8 and one of 0.05 as 0.1; the band in the EQ itself keeps its
        // value.
        writes.push_back(plainValue(ids.q, std::clamp(band.q, lowestMirroredQ, highestMirroredQ)));
    }
    return writes;
}

void writeChangedParameters(juce::AudioProcessorValueTreeState& state, const std::vector<ParameterWrite>& writes)
{
    for (const auto& write : writes)
    {
        auto* parameter = state.getParameter(write.id);
        if (parameter == nullptr)
            continue;
        // Plain values are in the parameter's own units and are converted first; the others count
        // as normalised already. Both can then be compared with getValue, which runs from 0 to 1.
        const float position = write.plain ? parameter->convertTo0to1(write.value) : write.value;
        if (std::abs(position - parameter->getValue()) > unchangedTolerance)
            parameter->setValueNotifyingHost(position);
    }
}

std::vector<ParameterWrite> masterResetWrites(MasterModule module)
{
    switch (module)
    {
        case MasterModule::compressor:
            return { plainValue("fxCompThresh", -13.2f), plainValue("fxCompRatio", 3.8f),
                     plainValue("fxCompAttack", 8.0f),    plainValue("fxCompRelease", 152.0f),
                     plainValue("fxCompMakeup", 1.6f),    plainValue("fxCompKnee", 6.0f),
                     plainValue("fxCompMix", 1.0f),       switchValue("fxCompBypass", false) };
        case MasterModule::delay:
            return { plainValue("fxDelayTime", 375.0f),     plainValue("fxDelayFeedback", 0.26f),
                     plainValue("fxDelayMix", 0.05f),       plainValue("fxDelayWidth", 1.0f),
                     plainValue("fxDelayLowCut", 0.0f),     plainValue("fxDelayHighCut", 20000.0f),
                     plainValue("fxDelayOutput", 0.0f),     switchValue("fxDelaySync", false),
                     switchValue("fxDelayPingPong", false), switchValue("fxDelayBypass", false),
                     plainValue("fxDelayDivision", 3.0f) };
        case MasterModule::reverb:
            return { plainValue("fxReverbPreDelay", 12.0f),  plainValue("fxReverbDecay", 1.6f),
                     plainValue("fxReverbRoom", 0.45f),      plainValue("fxReverbDamp", 0.45f),
                     plainValue("fxReverbLowCut", 80.0f),    plainValue("fxReverbHighCut", 12000.0f),
                     plainValue("fxReverbWidth", 1.0f),      plainValue("fxReverbEarly", 0.55f),
                     plainValue("fxReverbWet", 0.1f),        plainValue("fxReverbOutput", 0.0f),
                     switchValue("fxReverbSync", false),     switchValue("fxReverbBypass", false),
                     plainValue("fxReverbType", 0.0f),       plainValue("fxReverbDivision", 1.0f) };
        case MasterModule::limiter:
            return { plainValue("fxLimitInput", 0.0f),        plainValue("fxLimitCeiling", -1.0f),
                     plainValue("fxLimitRelease", 100.0f),    plainValue("fxLimitLookahead", 1.5f),
                     plainValue("fxLimitStereoLink", 1.0f),   plainValue("fxLimitOutput", 0.0f),
                     switchValue("fxLimitTruePeak", true),    switchValue("fxLimitBypass", false),
                     switchValue("fxLimitAutoRelease", false), plainValue("fxLimitThresh", -0.5f) };
    }
    // Reached only by a value outside the four enumerators; the empty list then writes nothing.
    return {};
}

int masterResetClears(MasterModule module)
{
    switch (module)
    {
        case MasterModule::compressor:
            return 0;
        case MasterModule::delay:
            return fxstage::delay;
        case MasterModule::reverb:
            return fxstage::reverb;
        case MasterModule::limiter:
            return fxstage::limiter;
    }
    return 0;
}

const MixFx* stemMeterChain(const StemFxBank& stems, const LayerFxBank& layers, int track, int part)
{
    // Tested before the cast, since a negative track would turn into a huge index.
    if (track < 0 || track >= stemChannelCount)
        return nullptr;
    const auto channel = static_cast<size_t>(track);
    // Both kinds of bank index their chains by track. Going through layerBankFor makes a part
    // beyond the last bank read the same chain that its edits reach.
    if (part >= 0)
        return &layers.banks[static_cast<size_t>(layerBankFor(part))].chains[channel];
    return &stems.chains[channel];
}

CompMeterSnapshot compMeters(const MixFx* chain)
{
    if (chain != nullptr)
        return compMeterSnapshot(*chain);
    CompMeterSnapshot resting;
    // Set here rather than left to the struct's default, so a display without a chain finds no
    // history entries to draw.
    resting.historyCount = 0;
    return resting;
}

DelayMeterSnapshot delayMeters(const MixFx* chain)
{
    return chain != nullptr ? delayMeterSnapshot(*chain) : DelayMeterSnapshot {};
}

ReverbMeterSnapshot reverbMeters(const MixFx* chain)
{
    return chain != nullptr ? reverbMeterSnapshot(*chain) : ReverbMeterSnapshot {};
}

LimiterMeterSnapshot limiterMeters(const MixFx* chain)
{
    if (chain != nullptr)
        return limiterMeterSnapshot(*chain);
    LimiterMeterSnapshot resting;
    resting.historyCount = 0;
    return resting;
}
} // namespace mixbinding
