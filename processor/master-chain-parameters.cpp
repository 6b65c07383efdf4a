/*
 * Reads the master section's parameters and hands them to the effect chain. The constructor looks
 * up the raw value pointers once, and the getters then load them by index, with a fallback for a
 * parameter that does not exist. chainSettings and masterEq gather those loads into plain structs,
 * and configureMasterChain passes the first of them on to the chain. The equaliser goes its own
 * way: masterEq builds it and applyToneToMasterEq may then move its mid band.
 */
#include "processor/master-chain-parameters.h"

#include "fx/fx-bypass-mask.h"
#include "fx/mix-fx.h"

#include <algorithm>
#include <cmath>

namespace
{
// The order of the ids is the order of the indices read below.
constexpr const char* kReadIds[] {
    "gain",           "followHost",       "hatMix",         "fxOn",            "fxCompThresh",     "fxCompRatio",
    "fxCompAttack",   "fxCompRelease",    "fxCompMakeup",   "fxCompKnee",      "fxCompMix",        "fxCompBypass",
    "fxDelayTime",    "fxDelayFeedback",  "fxDelayMix",     "fxDelayWidth",    "fxDelayLowCut",    "fxDelayHighCut",
    "fxDelayOutput",  "fxDelaySync",      "fxDelayPingPong", "fxDelayBypass",  "fxDelayDivision",  "fxReverbType",
    "fxReverbPreDelay", "fxReverbDecay",  "fxReverbRoom",   "fxReverbDamp",    "fxReverbLowCut",   "fxReverbHighCut",
    "fxReverbWidth",  "fxReverbEarly",    "fxReverbWet",    "fxReverbOutput",  "fxReverbSync",     "fxReverbBypass",
    "fxReverbDivision", "fxLimitInput",   "fxLimitCeiling", "fxLimitRelease",  "fxLimitLookahead", "fxLimitStereoLink",
    "fxLimitOutput",  "fxLimitTruePeak",  "fxLimitBypass",  "fxLimitAutoRelease", "fxTone",        "fxEqLowFreq",
    "fxEqLowGain",    "fxEqLowQ",         "fxEqMidFreq",    "fxEqMidGain",     "fxEqMidQ",         "fxEqHighFreq",
    "fxEqHighGain",   "fxEqHighQ",
};

// Positions in kReadIds and so in the values vector. A new parameter needs its entry at the same
// place in both lists.
enum Index
{
    gainId, followHostId, hatMixId, fxOnId, compThresh, compRatio, compAttack, compRelease, compMakeup, compKnee,
    compMix, compBypass, delayTime, delayFeedback, delayMix, delayWidth, delayLowCut, delayHighCut, delayOutput,
    delaySync, delayPingPong, delayBypass, delayDivision, reverbType, reverbPreDelay, reverbDecay, reverbRoom,
    reverbDamp, reverbLowCut, reverbHighCut, reverbWidth, reverbEarly, reverbWet, reverbOutput, reverbSync,
    reverbBypass, reverbDivision, limitInput, limitCeiling, limitRelease, limitLookahead, limitStereoLink,
    limitOutput, limitTruePeak, limitBypass, limitAutoRelease, toneId, eqLowFreq, eqLowGain, eqLowQ, eqMidFreq,
    eqMidGain, eqMidQ, eqHighFreq, eqHighGain, eqHighQ, idCount
};
// Catches a missing or extra entry, but not two entries in a different order.
static_assert(idCount == static_cast<int>(std::size(kReadIds)));

constexpr float kHighestHatMix = 1.5f;
// The gain the fxEqMid macro gives at 0.48: (0.48 - 0.5) x 12 = -0.24 dB. masterEq uses the same
// number as the mid band's fallback, so the two must stay equal for the tone knob to work on a
// default equaliser.
constexpr float kToneBandStartDb = -0.24f;
constexpr float kToneBandWindowDb = 0.15f;
// The centre stretch 0.48..0.52 never moves the band, its edges included.
constexpr float kToneDeadZone = 0.02f + 1.0e-6f;
constexpr float kToneRangeDb = 12.0f;
} // namespace

// The pointers belong to the parameter state, so that state must outlive this object.
MasterChainParameters::MasterChainParameters(juce::AudioProcessorValueTreeState& parameters)
{
    // An unknown id gives a null pointer, which is stored all the same: leaving it out would shift
    // every later index.
    for (const auto* id : kReadIds)
        values.push_back(parameters.getRawParameterValue(id));
}

float MasterChainParameters::read(int index, float fallback) const
{
    const auto* value = values[static_cast<size_t>(index)];
    // Relaxed order is enough because each value is used by itself. Two loads in one block may
    // therefore fall on either side of a change.
    return value != nullptr ? value->load(std::memory_order_relaxed) : fallback;
}

bool MasterChainParameters::isOn(int index, bool fallback) const
{
    // Switches are stored as floats, so a value above one half counts as on.
    return read(index, fallback ? 1.0f : 0.0f) > 0.5f;
}

int MasterChainParameters::choice(int index, int fallback, int highest) const
{
    // A choice is stored as its index in a float. Rounding comes before the conversion so that
    // 2.9999 reads as 3 and not 2, and the clamp keeps the index inside the list.
    return std::clamp(static_cast<int>(std::lround(read(index, static_cast<float>(fallback)))), 0, highest);
}

float MasterChainParameters::gain() const
{
    return read(gainId, 1.0f);
}

bool MasterChainParameters::followHost() const
{
    return isOn(followHostId, false);
}

float MasterChainParameters::hatMix(float engineValue) const
{
    return std::clamp(read(hatMixId, engineValue), 0.0f, kHighestHatMix);
}

float MasterChainParameters::tone() const
{
    // The -1 marks a missing knob and has to be tested for before applyToneToMasterEq, which would
    // take it as a real position: (-1 - 0.5) x 12 = -18 dB.
    return read(toneId, -1.0f);
}

MasterChainSettings MasterChainParameters::chainSettings() const
{
    // The fresh struct supplies the fallbacks: each numeric field is passed to read as its own
    // default, so a missing parameter leaves it as it was. Switches and choices name their
    // fallback in the call.
    MasterChainSettings settings;
    settings.enabled = isOn(fxOnId, true);

    auto& comp = settings.compressor;
    comp.bypass = isOn(compBypass, false);
    comp.thresholdDb = read(compThresh, comp.thresholdDb);
    comp.ratio = read(compRatio, comp.ratio);
    comp.attackMs = read(compAttack, comp.attackMs);
    comp.releaseMs = read(compRelease, comp.releaseMs);
    comp.makeupDb = read(compMakeup, comp.makeupDb);
    comp.kneeDb = read(compKnee, comp.kneeDb);
    comp.mix = read(compMix, comp.mix);

    auto& delay = settings.delay;
    delay.timeMs = read(delayTime, delay.timeMs);
    delay.feedback = read(delayFeedback, delay.feedback);
    delay.mix = read(delayMix, delay.mix);
    delay.width = read(delayWidth, delay.width);
    delay.lowCutHz = read(delayLowCut, delay.lowCutHz);
    delay.highCutHz = read(delayHighCut, delay.highCutHz);
    delay.outputDb = read(delayOutput, delay.outputDb);
    delay.sync = isOn(delaySync, false);
    delay.pingPong = isOn(delayPingPong, false);
    delay.bypass = isOn(delayBypass, false);
    // The last argument is the highest index allowed, so the division runs over 0..13, with 3 when
    // the parameter is missing.
    delay.division = choice(delayDivision, 3, 13);

    auto& reverb = settings.reverb;
    reverb.type = choice(reverbType, 0, 5);
    reverb.preDelayMs = read(reverbPreDelay, reverb.preDelayMs);
    reverb.decaySec = read(reverbDecay, reverb.decaySec);
    reverb.size = read(reverbRoom, reverb.size);
    reverb.damping = read(reverbDamp, reverb.damping);
    reverb.lowCutHz = read(reverbLowCut, reverb.lowCutHz);
    reverb.highCutHz = read(reverbHighCut, reverb.highCutHz);
    reverb.width = read(reverbWidth, reverb.width);
    reverb.early = read(reverbEarly, reverb.early);
    reverb.mix = read(reverbWet, reverb.mix);
    reverb.outputDb = read(reverbOutput, reverb.outputDb);
    reverb.sync = isOn(reverbSync, false);
    reverb.bypass = isOn(reverbBypass, false);
    reverb.division = choice(reverbDivision, 1, 11);

    auto& limiter = settings.limiter;
    limiter.inputDb = read(limitInput, limiter.inputDb);
    limiter.ceilingDb = read(limitCeiling, limiter.ceilingDb);
    limiter.releaseMs = read(limitRelease, limiter.releaseMs);
    limiter.lookaheadMs = read(limitLookahead, limiter.lookaheadMs);
    limiter.stereoLink = read(limitStereoLink, limiter.stereoLink);
    limiter.outputDb = read(limitOutput, limiter.outputDb);
    // The one limiter switch that is on when its parameter is missing.
    limiter.truePeak = isOn(limitTruePeak, true);
    limiter.bypass = isOn(limitBypass, false);
    limiter.autoRelease = isOn(limitAutoRelease, false);
    return settings;
}

ParametricEqState MasterChainParameters::masterEq() const
{
    ParametricEqState eq;
    eq.bypass = false;
    eq.numBands = 3;
    // The band order matters: applyToneToMasterEq expects the mid bell at index 1.
    eq.bands[0] = { eqtype::lowShelf, read(eqLowFreq, 180.0f), read(eqLowGain, 0.8f), read(eqLowQ, 0.7f), 0, false };
    eq.bands[1] = { eqtype::bell, read(eqMidFreq, 1200.0f), read(eqMidGain, -0.24f), read(eqMidQ, 0.8f), 0, false };
    eq.bands[2] = { eqtype::highShelf, read(eqHighFreq, 3200.0f), read(eqHighGain, 1.12f), read(eqHighQ, 0.7f), 0,
                    false };
    // The bands beyond the three in use get a neutral bell at 0 dB, so every entry holds defined
    // values.
    for (int band = 3; band < maxEqBands; ++band)
        eq.bands[band] = { eqtype::bell, 1000.0f, 0.0f, 0.7f, 0, false };
    return eq;
}

bool applyToneToMasterEq(ParametricEqState& eq, float tone)
{
    // The band's gain shows whether the user has set it: only one strictly between -0.39 and -0.09
    // dB is taken as untouched. A tone of 0.75 then gives 0.25 x 12 = 3 dB. That result lies
    // outside the window, so a second call with the same equaliser changes nothing; a new knob
    // position needs an equaliser built afresh by masterEq.
    auto& mid = eq.bands[1];
    if (eq.numBands < 2 || mid.type != eqtype::bell || std::abs(mid.gain - kToneBandStartDb) >= kToneBandWindowDb
        || std::abs(tone - 0.5f) <= kToneDeadZone)
        return false;
    mid.gain = (tone - 0.5f) * kToneRangeDb;
    return true;
}

int masterBypassMaskFromEnvironment()
{
    return devSwitchFromEnvironment("VELTOR_DEV_BYPASS_MASTER_FX", false) ? fxstage::all : 0;
}

void configureMasterChain(MixFx& chain, const MasterChainSettings& settings, Tempo tempo)
{
    // This flag concerns the chain as a whole; the bypass flags inside the settings concern single
    // stages.
    chain.enabled = settings.enabled;
    const auto& comp = settings.compressor;
    // The compressor takes its values one by one, and most of them are floats, so a swapped pair
    // would still compile.
    chain.setCompressor(comp.bypass, comp.thresholdDb, comp.ratio, comp.attackMs, comp.releaseMs, comp.makeupDb,
                        comp.kneeDb, comp.mix);
    chain.setDelay(settings.delay);
    chain.setTempo(tempo);
    chain.setReverb(settings.reverb);
    chain.setLimiter(settings.limiter);
}
