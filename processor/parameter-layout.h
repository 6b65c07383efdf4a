#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The processor's automatable state: the tempo, the output and hats levels, the seven macro
// knobs and the detailed settings of the master insert chain, in one value tree state.
// Hosts address parameters by their index, so the order of the layout never changes.
namespace processorparameters
{
/** The type of the parameter state's tree (and of a saved state's root). */
inline constexpr const char* kStateType = "PARAMS";

inline constexpr int kParameterCount = 65;

/** Tempos the user sets are whole BPM in this range, as the "bpm" parameter holds them. */
inline constexpr int kLowestBpm = 60;
inline constexpr int kHighestBpm = 200;

/** The ids whose changes the processor listens to, in the order it registers for them. */
inline constexpr std::array<const char*, 18> kListenedParameterIds {
    "bpm",         "fxEqLow",     "fxEqMid",      "fxEqHigh",     "fxComp",       "fxDelay",
    "fxReverb",    "fxLimit",     "fxEqLowGain",  "fxEqMidGain",  "fxEqHighGain", "fxCompThresh",
    "fxCompRatio", "fxCompMakeup", "fxDelayMix",  "fxReverbWet",  "fxLimitThresh", "fxLimitInput",
};

/** The 65 parameters, each id a version-1 parameter id, in the order hosts see them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace processorparameters
