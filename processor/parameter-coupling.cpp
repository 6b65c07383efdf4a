/*
 * Passes tempo changes between the "bpm" parameter and the song, and lets coupled parameters write
 * one another. parameterChanged deals with "bpm" before it looks at updatingMacros, so a tempo
 * still reaches the song while restoreState or a coupling write holds that flag.
 */
#include "processor/parameter-coupling.h"

#include "processor/macro-coupling.h"
#include "processor/parameter-layout.h"
#include "processor/parameter-values.h"

namespace processorparameters
{
namespace
{
constexpr const char* kTempoParameterId = "bpm";
} // namespace

ParameterCoupling::ParameterCoupling(juce::AudioProcessorValueTreeState& parametersToCouple,
                                     SongTempoSetter songTempoSetter)
    : parameters(parametersToCouple), setSongBpm(std::move(songTempoSetter))
{
}

juce::AudioParameterInt* ParameterCoupling::tempoParameter() const
{
    return dynamic_cast<juce::AudioParameterInt*>(parameters.getParameter(kTempoParameterId));
}

void ParameterCoupling::parameterChanged(const juce::String& parameterId, float newValue)
{
    if (parameterId == kTempoParameterId)
    {
        // The song takes the parameter's own whole value, not the notification's float.
        if (const auto* tempo = tempoParameter(); tempo != nullptr && setSongBpm)
            setSongBpm(tempo->get());
        return;
    }
    if (updatingMacros)
        return;

    // The writes below notify listeners and can lead back into this method; the flag turns those
    // calls away and gets its old value back on return.
    const juce::ScopedValueSetter<bool> coupling(updatingMacros, true);
    const auto writes = couplingWrites(parameterId.toRawUTF8(), newValue, [this](const char* id, float fallback) {
        return getParameterValue(parameters, id, fallback);
    });
    for (const auto& write : writes)
        setParameterValue(parameters, write.id, write.value);
}

void ParameterCoupling::setBpm(int bpm)
{
    // A request for 250 becomes 200 before either the song or the parameter sees it.
    bpm = juce::jlimit(kLowestBpm, kHighestBpm, bpm);
    if (setSongBpm)
        setSongBpm(bpm);
    auto* tempo = tempoParameter();
    // An unchanged tempo opens no gesture, so the host records no empty edit.
    if (tempo == nullptr || tempo->get() == bpm)
        return;
    tempo->beginChangeGesture();
    tempo->setValueNotifyingHost(tempo->convertTo0to1(static_cast<float>(bpm)));
    tempo->endChangeGesture();
}

void ParameterCoupling::showSongTempo(int bpm)
{
    auto* tempo = tempoParameter();
    if (tempo != nullptr && tempo->get() != bpm)
        tempo->setValueNotifyingHost(tempo->convertTo0to1(static_cast<float>(bpm)));
}

void ParameterCoupling::restoreState(const juce::ValueTree& savedState)
{
    // Unlike a coupling write, this also holds the flag for changes the state itself delivers.
    const juce::ScopedValueSetter<bool> restoring(updatingMacros, true);
    parameters.replaceState(savedState);
}
} // namespace processorparameters
