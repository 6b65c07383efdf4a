#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Reading and writing one parameter by its id in plain units (dB, ms, BPM), as the macro
// knobs, the mix panels and the exports do.
namespace processorparameters
{
/** Sets the parameter, notifying the host and the listeners; the value is clamped to the
    parameter's range and snapped to its interval. An unknown id or a value that is not a
    finite number changes nothing. */
void setParameterValue(juce::AudioProcessorValueTreeState& parameters, const char* id, float value);

/** The parameter's current plain value, or the fallback when no parameter has that id. */
float getParameterValue(const juce::AudioProcessorValueTreeState& parameters, const char* id, float fallback);
} // namespace processorparameters
