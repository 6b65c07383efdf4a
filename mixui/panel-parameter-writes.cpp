/*
 * Looks up each listed id in the parameter state and sends its value to the host, in list order.
 */
#include "mixui/panel-parameter-writes.h"

namespace panelparameters
{
void writeParameters(juce::AudioProcessorValueTreeState& state, const std::vector<ParameterWrite>& writes)
{
    for (const auto& write : writes)
    {
        auto* parameter = state.getParameter(write.id);
        if (parameter == nullptr)
            continue;
        // setValueNotifyingHost expects a 0..1 position, so plain values go through the
        // parameter's range first.
        const auto position = write.plain ? parameter->convertTo0to1(write.value) : write.value;
        parameter->setValueNotifyingHost(position);
    }
}
} // namespace panelparameters
