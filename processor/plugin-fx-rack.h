#pragma once

#include "fx/effect-rack-slots.h"
#include "fx/fx-processor.h"
#include "processor/stock-fx-chain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

/** One hosted plug-in effect slot: what is saved of it, and the live effect when it runs. */
struct HostedEffectSlot
{
    SavedEffectSlot saved;
    std::shared_ptr<juce::AudioPluginInstance> instance;

    /** A slot changes the audio when its effect runs and is not bypassed. */
    bool isActive() const { return instance != nullptr && !saved.bypass; }
};

/** The per-channel effect host of the mix: for every channel key (track, part) one stock
    chain and up to four hosted VST3 or LV2 effects.

    Threads: the audio thread calls setTransport, process, hasActiveFx and hasAnyActiveFx,
    which only try-lock the rack and skip their work for the block when it is busy. The
    message thread creates, restores, saves and removes effects; plug-ins are created,
    prepared, asked for their state and destroyed outside the rack's lock, which is held only
    to store or take out a finished slot or chain. prepare runs on the thread that prepares
    the audio device, while no block runs. */
class PluginFxRack : public FxProcessor
{
public:
    /** The play head every hosted effect is given. */
    class Clock : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        double bpm = 120.0;
        double ppqPosition = 0.0;
        double sampleRate = 44100.0;
        bool playing = true;
    };

    static constexpr int kSmallestBlockSize = 32;
    static constexpr const char* kInvalidAudioMessage = "Invalid audio: effect bypassed.";

    PluginFxRack();
    ~PluginFxRack() override;
    PluginFxRack(const PluginFxRack&) = delete;
    PluginFxRack& operator=(const PluginFxRack&) = delete;

    void prepare(int newBlockSize, double newSampleRate) override;
    void reset() override;
    void setTransport(bool playing, double bpm, double ppqPosition) override;
    bool hasActiveFx(int track, int part) override;
    bool hasAnyActiveFx() override;
    void process(int track, int part, juce::AudioBuffer<float>& buffer) override;

    /** The chain settings of a channel, or the stock-chain defaults when it has no chain. */
    StemFxParams stockParams(int track, int part) const;

    /** Creates the channel's chain when it has none, then gives it the settings and the
        volume (held to -24..+12 dB). */
    void setStockFx(int track, int part, const StemFxParams& params, float volumeDb);

    /** Creates the effect and puts it into slot 0..3 of the channel, running and not
        bypassed, replacing what the slot held. Empty on success, else the one-line reason. */
    juce::String loadEffectIntoSlot(int track, int part, unsigned slot, const juce::PluginDescription& description,
                                    const juce::MemoryBlock& state);

    /** Puts an effect created elsewhere into the slot, with the same checks, play head,
        preparation and state as loadEffectIntoSlot. */
    juce::String installEffect(int track, int part, unsigned slot, const juce::PluginDescription& description,
                               std::unique_ptr<juce::AudioPluginInstance> effect, const juce::MemoryBlock& state);

    /** Empties the slot; its effect is destroyed outside the rack's lock. */
    void removeEffect(int track, int part, unsigned slot);

    /** Switches a slot's bypass; switching it off clears a run-time message. */
    void setEffectBypassed(int track, int part, unsigned slot, bool bypassed);

    /** A copy of one slot's saved fields (an empty slot when there is none). */
    SavedEffectSlot slotContents(int track, int part, unsigned slot) const;

    /** A copy of one slot with its running effect shared (an empty slot when there is none). */
    HostedEffectSlot hostedSlot(int track, int part, unsigned slot) const;

    /** The channel's stock volume in dB; 0 when it has no chain. */
    float stockVolumeDb(int track, int part) const;

    /** Calls `reader` with the channel's stock chain while the rack is locked; false, without
        calling it, when the channel has no chain. */
    bool readStockChain(int track, int part, const std::function<void(const MixFx&)>& reader) const;

    /** What is saved of the whole rack; running effects are asked for their current state. */
    EffectRackContents contents() const;

    /** Empties the rack, then rebuilds it from saved contents: every chain, and every slot
        whose plug-in can run here re-created with its state and bypass. A slot that carries
        a message, or whose effect cannot be created, keeps its saved fields and the reason
        and runs nothing. */
    void restore(const EffectRackContents& saved);

    /** Loads, with their saved state and parameters, the slots that were kept unloaded only
        because their plug-in was not among the discovered ones and that the catalogue now
        holds; a slot that then fails carries the failure's reason. Returns how many run now. */
    int loadNewlyInstalled(const PluginCatalogue& installed);

    /** A prepared, independent copy for an export, switched to offline processing; null (with
        "<name>: <reason>" in error) when an effect that is not bypassed cannot run in it. The
        copy is destroyed on the message thread when its last owner lets it go elsewhere. */
    std::shared_ptr<PluginFxRack> snapshot(double newSampleRate, int newBlockSize, juce::String& error) const;

    double getSampleRate() const;
    int getBlockSize() const;
    Clock getClock() const;

private:
    using Slots = std::array<HostedEffectSlot, effectSlotsPerChannel>;

    std::unique_ptr<juce::AudioPluginInstance> createEffect(const juce::PluginDescription& description,
                                                            juce::String& error);
    juce::String prepareEffect(juce::AudioPluginInstance& effect, const juce::MemoryBlock& state);
    /** A saved slot with its effect created, prepared and given its state and parameters, or
        with the reason it could not be. */
    HostedEffectSlot loadSavedSlot(const SavedEffectSlot& saved);
    void storeSlot(const EffectChannelKey& key, unsigned slot, HostedEffectSlot filled);
    std::unique_ptr<StockFxChain> makeStockChain(const StockChainSettings& settings) const;
    void runStock(StockFxChain& stock, juce::AudioBuffer<float>& buffer);
    void runHosted(HostedEffectSlot& slot, juce::AudioBuffer<float>& buffer);

    Clock clock;
    mutable juce::CriticalSection lock;
    std::map<EffectChannelKey, Slots> hostedSlots;
    std::map<EffectChannelKey, std::unique_ptr<StockFxChain>> stockChains;
    juce::AudioPluginFormatManager& pluginFormats();
    juce::AudioPluginFormatManager formatManager;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer noMidi;
    double sampleRate = 44100.0;
    int blockSize = 512;
};
