/*
 * Takes a snapshot of a hosted plug-in's parameter values and puts it back later. A snapshot entry
 * pairs the value with the parameter's id and its position, so restoring can follow a parameter
 * whose position has changed. Restoring looks the parameters up one by one and skips entries it
 * cannot place.
 */
#include "processor/hosted-effect-parameters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Empty for a parameter that is not a hosted one; findParameter then goes by index alone.
juce::String idOf(const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
        return hosted->getParameterID();
    return {};
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& effect, const SavedEffectParameter& saved)
{
    const auto& parameters = effect.getParameters();
    if (saved.id.isEmpty())
        return saved.index >= 0 && saved.index < parameters.size() ? parameters[saved.index] : nullptr;
    // The index is where the parameter was; it is looked for there first.
    if (saved.index >= 0 && saved.index < parameters.size() && idOf(*parameters[saved.index]) == saved.id)
        return parameters[saved.index];
    for (auto* parameter : parameters)
        if (idOf(*parameter) == saved.id)
            return parameter;
    return nullptr;
}
} // namespace

std::vector<SavedEffectParameter> parametersOf(const juce::AudioPluginInstance& effect)
{
    std::vector<SavedEffectParameter> saved;
    const auto& parameters = effect.getParameters();
    saved.reserve((size_t) parameters.size());
    for (int index = 0; index < parameters.size(); ++index)
        saved.push_back({ idOf(*parameters[index]), index, parameters[index]->getValue() });
    return saved;
}

void applyParameters(juce::AudioPluginInstance& effect, const std::vector<SavedEffectParameter>& saved)
{
    for (const auto& value : saved)
    {
        if (!std::isfinite(value.value))
            continue;
        auto* parameter = findParameter(effect, value);
        // Parameter values are normalised, so a saved 1.2 is set as 1.0.
        const float held = std::clamp(value.value, 0.0f, 1.0f);
        // A parameter already at its value is not set again.
        if (parameter != nullptr && parameter->getValue() != held)
            parameter->setValue(held);
    }
}
