/*
 * Turns edits of one channel's effects into stored parameters, and stored parameters back into
 * control values. Controls and presets for the delay, reverb and limiter become a settings record
 * that is clamped before its fields are copied into StemFxParams, while the compressor is clamped
 * field by field. List choices arrive as item ids counted from 1 and are stored as indexes or type
 * codes counted from 0. When the parameters belong to a StemFxBank, a change reaches the audio
 * thread only after publishParams. The band functions edit an equaliser state directly and leave
 * publishing to the caller as well.
 */
#include "fx/stem-fx-edits.h"

#include "fx/fx-presets.h"
#include "fx/fx-settings.h"
#include "fx/fx-sync.h"

#include <algorithm>
#include <array>

namespace
{
// A stem limiter preset never drives harder than this: a channel sits under the master limiter.
constexpr float stemLimiterInputCapDb = 3.0f;
// Reverb presets are wetter than a single channel wants; the wettest are brought back to this.
constexpr float stemReverbWetCeiling = 0.22f;
// Lies below the ceiling on purpose of the test in applyStemReverbPreset: a preset at 0.30 drops
// to 0.18, while one at exactly 0.22 keeps its level.
constexpr float stemReverbWetFallback = 0.18f;
// The low end stays tight: echoes on a kick or 808 are kept light, their rooms nearly dry.
constexpr float dryChannelDelayMixCeiling = 0.2f;
constexpr float dryChannelDelayMixFallback = 0.15f;
constexpr float dryChannelReverbWetCeiling = 0.08f;

constexpr float newBandQ = 0.8f;
constexpr float restingBandQ = 0.7f;

// Box item ids of the band types, by type code: the list shows high pass before low pass.
constexpr std::array<int, 6> typeItemIds { 1, 2, 3, 5, 4, 6 };

// Item id 0, which a list reports when nothing is selected, gives index 0, and an id past the end
// gives the last index. count must be at least 1, or the bounds of the clamp would cross.
int indexFromItemId(int itemId, int count)
{
    return std::clamp(itemId - 1, 0, count - 1);
}

bool isDefaultPreset(const juce::String& presetName)
{
    return presetName.trim().equalsIgnoreCase("default");
}

void storeLimiter(StemFxParams& p, const LimiterSettings& limiter)
{
    const LimiterSettings held = clampedLimiterSettings(limiter);
    p.limitInput = held.inputDb;
    p.limitCeil = held.ceilingDb;
    p.limitRelease = held.releaseMs;
    p.limitLookahead = held.lookaheadMs;
    p.limitStereoLink = held.stereoLink;
    p.limitTruePeak = held.truePeak;
    p.limitOutputDb = held.outputDb;
    p.limitBypass = held.bypass;
    p.limitAutoRelease = held.autoRelease;
    // Computed from the clamped input just stored, not from the requested one, so that threshold
    // and input agree. The settings record carries no threshold of its own.
    p.limitThresh = stemLimiterThreshold(p.limitInput);
}

void storeDelay(StemFxParams& p, const DelaySettings& delay)
{
    const DelaySettings held = clampedDelaySettings(delay);
    p.delayTime = held.timeMs;
    p.delaySync = held.sync;
    p.delayDivision = held.division;
    p.delayFeedback = held.feedback;
    p.delayMix = held.mix;
    p.delayWidth = held.width;
    p.delayPingPong = held.pingPong;
    p.delayLowCut = held.lowCutHz;
    p.delayHighCut = held.highCutHz;
    p.delayOutputDb = held.outputDb;
    p.delayBypass = held.bypass;
}

void storeReverb(StemFxParams& p, const ReverbSettings& reverb)
{
    const ReverbSettings held = clampedReverbSettings(reverb);
    p.reverbType = held.type;
    p.reverbPreDelayMs = held.preDelayMs;
    p.reverbSync = held.sync;
    p.reverbDivision = held.division;
    p.reverbDecaySec = held.decaySec;
    p.reverbRoom = held.size;
    p.reverbDamp = held.damping;
    p.reverbWet = held.mix;
    p.reverbLowCut = held.lowCutHz;
    p.reverbHighCut = held.highCutHz;
    p.reverbWidth = held.width;
    p.reverbEarly = held.early;
    p.reverbOutputDb = held.outputDb;
    p.reverbBypass = held.bypass;
}

// With every gain at 0 dB these bands mark useful places in the spectrum without changing the
// sound.
const EqBand flatBands[3] = { { eqtype::lowShelf, 180.0f, 0.0f, 0.7f, 0, false },
                              { eqtype::bell, 1200.0f, 0.0f, 0.8f, 0, false },
                              { eqtype::highShelf, 3200.0f, 0.0f, 0.7f, 0, false } };
} // namespace

// The values are matched to the record's fields by position, here and in the similar functions
// below. Two floats swapped by mistake would still compile, so the order must follow the record's
// declaration; LimiterSettings, for one, takes true peak before output, while StemLimiterControls
// takes it after.
LimiterSettings stemLimiterSettings(const StemFxParams& p)
{
    return { p.limitInput, p.limitCeil, p.limitRelease, p.limitLookahead, p.limitStereoLink,
             p.limitTruePeak, p.limitOutputDb, p.limitBypass, p.limitAutoRelease };
}

DelaySettings stemDelaySettings(const StemFxParams& p)
{
    return { p.delayTime, p.delaySync, p.delayDivision, p.delayFeedback, p.delayMix, p.delayWidth,
             p.delayPingPong, p.delayLowCut, p.delayHighCut, p.delayOutputDb, p.delayBypass };
}

ReverbSettings stemReverbSettings(const StemFxParams& p)
{
    return { p.reverbType, p.reverbPreDelayMs, p.reverbSync, p.reverbDivision, p.reverbDecaySec,
             p.reverbRoom, p.reverbDamp, p.reverbLowCut, p.reverbHighCut, p.reverbWidth,
             p.reverbEarly, p.reverbWet, p.reverbOutputDb, p.reverbBypass };
}

bool keepsTimeEffectsDry(TrackId channel)
{
    return channel == TrackId::Kick || channel == TrackId::Eight08s;
}

// Falls in a straight line from -0.5 dB at no input gain: 3 dB gives -0.5 - 3.5 * 3 / 6 = -2.25,
// and 6 dB gives -4. Negative input counts as 0, so the result never rises above -0.5.
float stemLimiterThreshold(float inputDb)
{
    return -0.5f - 3.5f * std::max(inputDb, 0.0f) / 6.0f;
}

StemCompressorControls stemCompressorControls(const StemFxParams& p)
{
    return { p.compThresh, p.compRatio, p.compAttack, p.compRelease, p.compMakeup, p.compKnee, p.compMix, p.compBypass };
}

// The division goes out as index plus one because item ids start at 1; commitStemDelay takes the
// one off again, so index 0 becomes id 1 and returns as 0.
StemDelayControls stemDelayControls(const StemFxParams& p)
{
    return { p.delayTime, p.delayFeedback, p.delayMix, p.delayWidth, p.delayLowCut, p.delayHighCut,
             p.delayOutputDb, p.delaySync, p.delayPingPong, p.delayBypass, p.delayDivision + 1 };
}

StemReverbControls stemReverbControls(const StemFxParams& p)
{
    return { p.reverbPreDelayMs, p.reverbDecaySec, p.reverbRoom, p.reverbDamp, p.reverbLowCut,
             p.reverbHighCut, p.reverbWidth, p.reverbEarly, p.reverbWet, p.reverbOutputDb,
             p.reverbSync, p.reverbBypass, p.reverbType + 1, p.reverbDivision + 1 };
}

StemLimiterControls stemLimiterControls(const StemFxParams& p)
{
    return { p.limitInput, p.limitCeil, p.limitRelease, p.limitLookahead, p.limitStereoLink,
             p.limitOutputDb, p.limitTruePeak, p.limitBypass, p.limitAutoRelease };
}

// The ranges are written out here, whereas the delay, reverb and limiter get theirs from the
// clamping function in their store step. The knob positions are updated last, from the values that
// were kept.
void commitStemCompressor(StemFxParams& p, const StemCompressorControls& c)
{
    p.compThresh = clampSetting(c.thresholdDb, -48.0f, 0.0f);
    p.compRatio = clampSetting(c.ratio, 1.0f, 20.0f);
    p.compAttack = clampSetting(c.attackMs, 0.1f, 100.0f);
    p.compRelease = clampSetting(c.releaseMs, 5.0f, 1000.0f);
    p.compMakeup = clampSetting(c.makeupDb, 0.0f, 24.0f);
    p.compKnee = clampSetting(c.kneeDb, 0.0f, 24.0f);
    p.compMix = clampSetting(c.mix, 0.0f, 1.0f);
    p.compBypass = c.bypass;
    stemFxKnobPositions(p);
}

void commitStemDelay(StemFxParams& p, const StemDelayControls& c)
{
    DelaySettings delay = stemDelaySettings(p);
    delay.timeMs = c.timeMs;
    delay.feedback = c.feedback;
    delay.mix = c.mix;
    delay.width = c.width;
    delay.lowCutHz = c.lowCutHz;
    delay.highCutHz = c.highCutHz;
    delay.outputDb = c.outputDb;
    delay.sync = c.sync;
    delay.pingPong = c.pingPong;
    delay.bypass = c.bypass;
    delay.division = indexFromItemId(c.divisionItemId, delayDivisionCount);
    storeDelay(p, delay);
    stemFxKnobPositions(p);
}

// Starts from the stored settings and assigns by name, so the order of the controls does not
// matter here. Type and division pass through indexFromItemId, which keeps an empty selection
// inside the list before storeReverb clamps the whole record.
void commitStemReverb(StemFxParams& p, const StemReverbControls& c)
{
    ReverbSettings reverb = stemReverbSettings(p);
    reverb.preDelayMs = c.preDelayMs;
    reverb.decaySec = c.decaySec;
    reverb.size = c.size;
    reverb.damping = c.damping;
    reverb.lowCutHz = c.lowCutHz;
    reverb.highCutHz = c.highCutHz;
    reverb.width = c.width;
    reverb.early = c.early;
    reverb.mix = c.mix;
    reverb.outputDb = c.outputDb;
    reverb.sync = c.sync;
    reverb.bypass = c.bypass;
    reverb.type = indexFromItemId(c.typeItemId, reverbtype::count);
    reverb.division = indexFromItemId(c.divisionItemId, preDelayDivisionCount);
    storeReverb(p, reverb);
    stemFxKnobPositions(p);
}

void commitStemLimiter(StemFxParams& p, const StemLimiterControls& c)
{
    storeLimiter(p, { c.inputDb, c.ceilingDb, c.releaseMs, c.lookaheadMs, c.stereoLink, c.truePeak, c.outputDb,
                      c.bypass, c.autoRelease });
    stemFxKnobPositions(p);
}

// Only the first three band slots are rewritten. Later slots keep their old contents but are out
// of use, since numBands is 3.
void resetStemEq(StemFxParams& p)
{
    p.eq.bypass = false;
    p.eq.numBands = 3;
    std::copy(std::begin(flatBands), std::end(flatBands), p.eq.bands);
    stemFxKnobPositions(p);
}

void resetStemCompressor(StemFxParams& p)
{
    commitStemCompressor(p, StemCompressorControls {});
}

// Going through the commit gives the defaults the same clamping and knob update as a user's edit,
// and it replaces the bypass state too.
void resetStemDelay(StemFxParams& p)
{
    commitStemDelay(p, StemDelayControls {});
}

void resetStemReverb(StemFxParams& p)
{
    commitStemReverb(p, StemReverbControls {});
}

void resetStemLimiter(StemFxParams& p)
{
    commitStemLimiter(p, StemLimiterControls {});
}

void applyStemEqPreset(StemFxParams& p, const juce::String& presetName)
{
    const ParametricEqState preset = eqPresetFromName(presetName);
    p.eq.bypass = preset.bypass;
    // The limited count also bounds the copy below, so it cannot run past the band array whatever
    // count the preset holds.
    p.eq.numBands = eqBandsInUse(preset);
    std::copy(preset.bands, preset.bands + p.eq.numBands, p.eq.bands);
    stemFxKnobPositions(p);
}

void applyStemDelayPreset(StemFxParams& p, const juce::String& presetName, TrackId channel)
{
    DelaySettings delay = delayPresetFromName(presetName);
    // The default preset leaves the echo set up but unheard, so choosing it adds nothing until the
    // mix is raised.
    if (isDefaultPreset(presetName))
        delay.mix = 0.0f;
    storeDelay(p, delay);
    stemFxKnobPositions(p);

    if (!keepsTimeEffectsDry(channel))
        return;
    // The throw and ambient echoes are effects in their own right and keep their level.
    const juce::String key = presetName.trim().toLowerCase();
    if (key == "throw" || key == "ambient")
        return;
    // A mix above 0.2 falls to 0.15 rather than to the ceiling: 0.35 becomes 0.15, while 0.2 stays
    // as it is.
    if (p.delayMix > dryChannelDelayMixCeiling)
        p.delayMix = dryChannelDelayMixFallback;
}

// Two limits apply in turn. A preset at 0.30 is first brought to 0.18 for any channel, and a kick
// or 808 then holds it to 0.08; a preset at 0.05 passes both unchanged.
void applyStemReverbPreset(StemFxParams& p, const juce::String& presetName, TrackId channel)
{
    ReverbSettings reverb = reverbPresetFromName(presetName);
    if (isDefaultPreset(presetName))
        reverb.mix = 0.0f;
    else if (reverb.mix > stemReverbWetCeiling)
        reverb.mix = stemReverbWetFallback;
    storeReverb(p, reverb);
    stemFxKnobPositions(p);

    if (keepsTimeEffectsDry(channel))
        p.reverbWet = std::min(p.reverbWet, dryChannelReverbWetCeiling);
}

void applyStemLimiterPreset(StemFxParams& p, const juce::String& presetName)
{
    if (isDefaultPreset(presetName))
    {
        // Takes the limiter values of a newly made StemFxParams instead of looking the name up
        // among the presets.
        storeLimiter(p, stemLimiterSettings(StemFxParams {}));
    }
    else
    {
        LimiterSettings limiter = limiterPresetFromName(presetName);
        // The cap comes before storing because the threshold follows from the input: a preset
        // asking for 6 dB is stored as 3 dB with a threshold of -2.25 dB, not -4.
        limiter.inputDb = std::min(limiter.inputDb, stemLimiterInputCapDb);
        storeLimiter(p, limiter);
    }
    stemFxKnobPositions(p);
}

int eqBandsInUse(const ParametricEqState& state)
{
    return std::clamp(state.numBands, 0, maxEqBands);
}

// Appends a bell and returns its index, or -1 with the state untouched when every slot is taken.
// Counting from eqBandsInUse means a negative numBands is treated as an empty list.
int addEqBand(ParametricEqState& state, float frequencyHz, float gainDb)
{
    const int count = eqBandsInUse(state);
    if (count >= maxEqBands)
        return -1;
    state.bands[count] = { eqtype::bell, clampSetting(frequencyHz, 20.0f, 20000.0f), gainDb, newBandQ, 0, false };
    state.numBands = count + 1;
    return count;
}

// Returns the band to select next, or -1 when nothing was deleted; the last remaining band cannot
// be removed. Deleting band 1 of 4 returns 1, the band that moved into its place, and deleting
// band 3 of 4 returns 2.
int deleteEqBand(ParametricEqState& state, int band)
{
    const int count = eqBandsInUse(state);
    if (band < 0 || band >= count || count <= 1)
        return -1;
    // Moves the later bands down one slot, keeping their order. The ranges overlap, which a
    // forward copy allows because the destination starts before the source.
    std::copy(state.bands + band + 1, state.bands + count, state.bands + band);
    state.numBands = count - 1;
    return std::min(band, state.numBands - 1);
}

// Type and frequency are kept, so the band returns to rest where it stands.
void resetEqBand(EqBand& band)
{
    band.gain = 0.0f;
    band.q = restingBandQ;
    band.bypass = false;
    if (eqBandHasSlope(band.type))
        band.slope = 0;
}

bool eqBandHasSlope(int type)
{
    return type == eqtype::lowPass || type == eqtype::highPass;
}

int eqTypeItemId(int type)
{
    if (type < 0 || type >= static_cast<int>(typeItemIds.size()))
        return 1;
    return typeItemIds[static_cast<size_t>(type)];
}

// Searches the table that eqTypeItemId reads, so the two stay inverse if the list order changes:
// code 3 gives id 5, and id 5 gives code 3. An id not in the table, such as 0 for no selection,
// becomes a bell.
int eqTypeFromItemId(int itemId)
{
    for (size_t type = 0; type < typeItemIds.size(); ++type)
        if (typeItemIds[type] == itemId)
            return static_cast<int>(type);
    return eqtype::bell;
}

int eqSlopeItemId(int slope)
{
    return std::clamp(slope, 0, 2) + 1;
}

// Ids 2 and 3 give slopes 1 and 2. Id 1 and anything unknown give 0, so a stray high id falls back
// to the first slope and not to the last.
int eqSlopeFromItemId(int itemId)
{
    return itemId == 2 || itemId == 3 ? itemId - 1 : 0;
}
