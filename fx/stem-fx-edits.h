#pragma once

#include "fx/fx-settings.h"
#include "fx/stem-fx-params.h"

#include <juce_core/juce_core.h>

// The edits a channel's mix panel makes to its settings, as plain rules: what each control
// row stores, what the resets and presets leave behind, and how the equaliser's bands are
// added, removed and reset. Every rule that the panel reports with fresh knob positions
// recomputes them itself, so a caller only has to pass the record on.

// A channel's delay, reverb and limiter as the stage settings records, unclamped.
DelaySettings stemDelaySettings(const StemFxParams& params);
ReverbSettings stemReverbSettings(const StemFxParams& params);
LimiterSettings stemLimiterSettings(const StemFxParams& params);

/** The kick and 808 channels: their delay and reverb presets stay drier. */
bool keepsTimeEffectsDry(TrackId channel);

/** The limiter threshold stored beside the ceiling, derived from the input drive. */
float stemLimiterThreshold(float inputDb);

/** What the compressor page's seven sliders and its bypass show. */
struct StemCompressorControls
{
    float thresholdDb = -6.0f;
    float ratio = 1.0f;
    float attackMs = 8.0f;
    float releaseMs = 200.0f;
    float makeupDb = 0.0f;
    float kneeDb = 3.0f;
    float mix = 1.0f;
    bool bypass = false;
};

/** What the delay page's sliders, switches and division box (item id = index + 1) show. */
struct StemDelayControls
{
    float timeMs = 375.0f;
    float feedback = 0.22f;
    float mix = 0.0f;
    float width = 1.0f;
    float lowCutHz = 0.0f;
    float highCutHz = 20000.0f;
    float outputDb = 0.0f;
    bool sync = false;
    bool pingPong = false;
    bool bypass = false;
    int divisionItemId = 4;
};

/** What the reverb page's sliders, switches and its type and division boxes show. */
struct StemReverbControls
{
    float preDelayMs = 12.0f;
    float decaySec = 1.6f;
    float size = 0.45f;
    float damping = 0.45f;
    float lowCutHz = 120.0f;
    float highCutHz = 12000.0f;
    float width = 1.0f;
    float early = 0.55f;
    float mix = 0.0f;
    float outputDb = 0.0f;
    bool sync = false;
    bool bypass = false;
    int typeItemId = 1;
    int divisionItemId = 2;
};

/** What the limiter page's six sliders and three switches show. */
struct StemLimiterControls
{
    float inputDb = 0.0f;
    float ceilingDb = -0.1f;
    float releaseMs = 120.0f;
    float lookaheadMs = 1.0f;
    float stereoLink = 1.0f;
    float outputDb = 0.0f;
    bool truePeak = false;
    bool bypass = false;
    bool autoRelease = false;
};

StemCompressorControls stemCompressorControls(const StemFxParams& params);
StemDelayControls stemDelayControls(const StemFxParams& params);
StemReverbControls stemReverbControls(const StemFxParams& params);
StemLimiterControls stemLimiterControls(const StemFxParams& params);

// Storing a page's controls: values held to the rows' ranges, cuts by the cut rule, box items
// turned into indices; the knobs follow.
void commitStemCompressor(StemFxParams& params, const StemCompressorControls& controls);
void commitStemDelay(StemFxParams& params, const StemDelayControls& controls);
void commitStemReverb(StemFxParams& params, const StemReverbControls& controls);
void commitStemLimiter(StemFxParams& params, const StemLimiterControls& controls);

// Each stage back to the settings of a new channel; the knobs follow. The equaliser keeps
// bands 3..7 as they were.
void resetStemEq(StemFxParams& params);
void resetStemCompressor(StemFxParams& params);
void resetStemDelay(StemFxParams& params);
void resetStemReverb(StemFxParams& params);
void resetStemLimiter(StemFxParams& params);

// Presets by their menu text. The delay and reverb presets keep the kick and 808 channels
// drier after the knobs were set, so those knobs still show the preset's own depth.
void applyStemEqPreset(StemFxParams& params, const juce::String& presetName);
void applyStemDelayPreset(StemFxParams& params, const juce::String& presetName, TrackId channel);
void applyStemReverbPreset(StemFxParams& params, const juce::String& presetName, TrackId channel);
void applyStemLimiterPreset(StemFxParams& params, const juce::String& presetName);

/** The bands in use: the band count held to 0..8, so no edit reaches past the band array. */
int eqBandsInUse(const ParametricEqState& state);

/** Appends a band (bell, frequency held to 20..20000 Hz, the gain, Q 0.8); its index, or -1
    when eight bands are in use. */
int addEqBand(ParametricEqState& state, float frequencyHz, float gainDb);

/** Removes a band, moving the later ones down; the band to select next, or -1 when the band
    does not exist or is the only one. */
int deleteEqBand(ParametricEqState& state, int band);

/** A band back to no boost or cut: gain 0, Q 0.7, not bypassed, the pass types at 12 dB/oct;
    its type and frequency stay. */
void resetEqBand(EqBand& band);

/** Only low and high pass bands have a slope. */
bool eqBandHasSlope(int type);

// The band type box lists Bell, Low Shelf, High Shelf, High Pass, Low Pass, Notch (ids 1..6);
// the slope box 12, 24, 48 dB/oct (ids 1..3).
int eqTypeItemId(int type);
int eqTypeFromItemId(int itemId);
int eqSlopeItemId(int slope);
int eqSlopeFromItemId(int itemId);
