#pragma once

#include "fx/eq-settings.h"
#include "fx/fx-meter-snapshots.h"
#include "fx/layer-fx-bank.h"
#include "fx/stem-fx-bank.h"
#include "mixui/panel-parameter-writes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What the window's mix panels and plug-in FX windows write into the studio and read back from
// it, as plain rules on the processor's records.
namespace mixbinding
{
/** The rack channel of a REC slot: 100 + slot. */
constexpr int vocalChannelBase = 100;

/** The name a channel's plug-in FX window carries: "MASTER", a track's stem name, the stem name
    with " / part " and the part counted from 1, or (for a REC channel) the vocal slot's name. */
juce::String fxWindowName(int track, int part, const juce::String& vocalSlotName);

/** The part bank a part index edits: parts beyond the last bank share the last one. */
int layerBankFor(int part);

/** The three-band master parameters that follow the first three bands of the master EQ, in
    the order they are written; a band's Q is held to 0.1..8 there, its frequency and gain are
    passed as they are. Bands the EQ does not have write nothing. */
std::vector<panelparameters::ParameterWrite> masterEqMirror(const ParametricEqState& eq);

/** Writes each value that differs from the parameter's current normalised position by more
    than 1e-5, with host notification; ids the state does not hold are skipped. */
void writeChangedParameters(juce::AudioProcessorValueTreeState& state,
                            const std::vector<panelparameters::ParameterWrite>& writes);

enum class MasterModule
{
    compressor,
    delay,
    reverb,
    limiter
};

/** The fixed values a master module's reset writes, in order; every one is written, whether or
    not the parameter already holds it. */
std::vector<panelparameters::ParameterWrite> masterResetWrites(MasterModule module);

/** The stages (fxstage bits) of the master chain whose running state a module's reset clears:
    none for the compressor. */
int masterResetClears(MasterModule module);

/** The chain a stem panel's meters read: the track's chain in the part bank of `part` (part
    >= 0) or in the stem bank; none for a track outside 0..7. */
const MixFx* stemMeterChain(const StemFxBank& stems, const LayerFxBank& layers, int track, int part);

// Meter read-outs of a chain; a missing chain reads as a resting meter with no history.
CompMeterSnapshot compMeters(const MixFx* chain);
DelayMeterSnapshot delayMeters(const MixFx* chain);
ReverbMeterSnapshot reverbMeters(const MixFx* chain);
LimiterMeterSnapshot limiterMeters(const MixFx* chain);
} // namespace mixbinding
