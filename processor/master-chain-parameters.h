#pragma once

#include "fx/eq-settings.h"
#include "fx/fx-settings.h"
#include "song/tempo.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MixFx;

/** The compressor's settings as the parameters hold them. */
struct CompressorParameters
{
    bool bypass = false;
    float thresholdDb = -13.2f, ratio = 3.8f, attackMs = 8.0f, releaseMs = 152.0f, makeupDb = 1.6f, kneeDb = 6.0f,
          mix = 1.0f;
};

/** Everything the master insert chain takes from the parameters in one block. */
struct MasterChainSettings
{
    bool enabled = true;
    CompressorParameters compressor;
    DelaySettings delay;
    ReverbSettings reverb;
    LimiterSettings limiter;
};

/**
    The raw values of the parameters the audio callback reads, found once by id so that a block
    reads them without a search. A parameter missing from the state reads as its default.
*/
class MasterChainParameters
{
public:
    explicit MasterChainParameters(juce::AudioProcessorValueTreeState& parameters);

    float gain() const;
    bool followHost() const;
    /** The hats level held to 0..1.5, or the engine's own when the parameter is missing. */
    float hatMix(float engineValue) const;
    /** The tone knob, or a negative value when there is none. */
    float tone() const;

    MasterChainSettings chainSettings() const;
    /** The master equaliser the three fxEq parameter groups describe. */
    ParametricEqState masterEq() const;

private:
    float read(int index, float fallback) const;
    bool isOn(int index, bool fallback) const;
    int choice(int index, int fallback, int highest) const;

    std::vector<std::atomic<float>*> values;
};

/** Gives a master chain the parameters' settings at a tempo: the enable flag, compressor,
    delay, reverb and limiter. The equaliser is the caller's (it lives under the state lock). */
void configureMasterChain(MixFx& chain, const MasterChainSettings& settings, Tempo tempo);

/** The tone knob's pull on the master equaliser's mid band: while band 1 is a bell within
    0.15 dB of its starting -0.24 dB and the knob is away from its centre, the band takes
    (tone - 0.5) x 12 dB. True when the band moved. */
bool applyToneToMasterEq(ParametricEqState& eq, float tone);

/** The environment's master bypass: every stage when VELTOR_DEV_BYPASS_MASTER_FX starts with
    1, T, t, Y or y, else none. */
int masterBypassMaskFromEnvironment();
