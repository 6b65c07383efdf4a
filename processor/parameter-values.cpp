#include "processor/parameter-values.h"

#include <cmath>

namespace processorparameters
{
void setParameterValue(juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    // A value that is not a number has no place in the range; the parameter keeps its own.
    if (!std::isfinite(value))
        return;
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float getParameterValue(const juce::AudioProcessorValueTreeState& parameters, const char* id, float fallback)
{
    if (const auto* parameter = parameters.getParameter(id))
        return parameter->convertFrom0to1(parameter->getValue());
    return fallback;
}
} // namespace processorparameters
