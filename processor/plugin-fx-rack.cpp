/*
 * Holds, per channel key of track and part, a stock effect chain with a volume and a row of hosted
 * plug-in slots, and runs a buffer through them in that order. One lock guards both maps, the
 * scratch buffer and the clock. process, setTransport and the active checks only try the lock and
 * give up when it is busy; the other methods wait for it. New chains and effects are therefore
 * built unlocked and then swapped in. contents turns the rack into plain data, restore rebuilds
 * it, and snapshot uses both to make a separate rack.
 */
#include "processor/plugin-fx-rack.h"

#include "plugins/lv2-format.h"
#include "processor/hosted-effect-parameters.h"
#include "processor/song-mix-state.h"
#include "project/plugin-fx-tree.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr const char* kSlotRangeMessage = "Each channel has four effect slots.";
constexpr const char* kNotAnEffectMessage = "Choose an audio effect, not an instrument or VELTOR Tromz.";
constexpr const char* kNoFormatMessage = "No compatible plug-in format exists for this plug-in";
constexpr const char* kNotLoadedMessage = "Plugin could not be loaded.";
constexpr const char* kNoAudioMessage = "The effect must accept and produce audio.";
constexpr const char* kNoPlainLayoutMessage =
    "This effect does not support mono or stereo audio without sidechain inputs.";
constexpr const char* kProductWord = "veltor";
// Beyond this a sample position no longer fits the play head's 64-bit count.
constexpr double kLargestSamplePosition = 9.0e18;

// The rack hosts audio effects only, and never a copy of the studio itself.
bool isRefusedAsEffect(const juce::PluginDescription& description)
{
    return description.isInstrument || description.name.containsIgnoreCase(kProductWord);
}

// A negative track marks the master; the part is not looked at.
bool isMasterChannel(const EffectChannelKey& key)
{
    return key.track < 0;
}

// The main buses in the first layout the effect accepts, every side-chain bus switched off.
bool usePlainLayout(juce::AudioPluginInstance& effect)
{
    using Set = juce::AudioChannelSet;
    // Tried in this order, so an effect that takes both stereo and mono runs in stereo, and mixed
    // layouts come last.
    const std::pair<Set, Set> choices[] = {
        { Set::stereo(), Set::stereo() },
        { Set::mono(), Set::mono() },
        { Set::stereo(), Set::mono() },
        { Set::mono(), Set::stereo() },
    };
    for (const auto& [input, output] : choices)
    {
        // Each try starts from the effect's own current layout, which keeps the number of buses
        // right; only their channel sets are replaced.
        auto layout = effect.getBusesLayout();
        for (int bus = 0; bus < layout.inputBuses.size(); ++bus)
            layout.inputBuses.getReference(bus) = bus == 0 ? input : Set::disabled();
        for (int bus = 0; bus < layout.outputBuses.size(); ++bus)
            layout.outputBuses.getReference(bus) = bus == 0 ? output : Set::disabled();
        if (effect.setBusesLayout(layout))
            return true;
    }
    return false;
}

// Checks only the given number of channels, which in runHosted are the effect's outputs, the ones
// copied back.
bool outputIsFinite(const juce::AudioBuffer<float>& buffer, int channels, int numSamples)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = buffer.getReadPointer(channel);
        for (int index = 0; index < numSamples; ++index)
            if (!std::isfinite(samples[index]))
                return false;
    }
    return true;
}

// JUCE effects process in place, so one buffer has to hold whichever is larger, the inputs or the
// outputs.
int channelsNeeded(const juce::AudioPluginInstance& effect)
{
    return std::max(effect.getTotalNumInputChannels(), effect.getTotalNumOutputChannels());
}

// The saved form of a freshly installed effect: its description as XML, the identity read from
// that XML, and the state it was given.
SavedEffectSlot savedSlotFor(const juce::PluginDescription& description, const juce::MemoryBlock& state)
{
    SavedEffectSlot saved;
    if (auto xml = description.createXml())
        saved.descriptionXml = xml->toString();
    saved.plugin = pluginIdentityOf(saved.descriptionXml).value_or(PluginIdentity {});
    // Set from the description even when the XML gave no identity, so messages that quote the
    // name, as in snapshot, have one.
    saved.plugin.name = description.name;
    saved.state = juce::MemoryBlock(state); // the framework's copy assignment fails on an empty block
    return saved;
}

// Plug-in instances belong to the message thread: a copy released elsewhere is handed to it.
void deleteOnMessageThread(PluginFxRack* rack)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // The rack is deleted right here when there is no message manager, when this already is the
    // message thread, or when the call could not be queued; otherwise it would leak.
    if (messages != nullptr && !messages->isThisTheMessageThread()
        && juce::MessageManager::callAsync([rack] { delete rack; }))
        return;
    delete rack;
}
} // namespace

// What hosted effects see as the host's transport. At 120 BPM, quarter-note position 8 is 8 x 60 /
// 120 = 4 seconds, or 192000 samples at 48000 Hz.
juce::Optional<juce::AudioPlayHead::PositionInfo> PluginFxRack::Clock::getPosition() const
{
    PositionInfo position;
    position.setTimeSignature(TimeSignature { 4, 4 });
    position.setBpm(bpm);
    position.setPpqPosition(ppqPosition);
    const double seconds = ppqPosition * 60.0 / bpm;
    position.setTimeInSeconds(seconds);
    const double samples = std::clamp(sampleRate * seconds, -kLargestSamplePosition, kLargestSamplePosition);
    // The clamp tames infinities but lets a NaN through, and converting a NaN to an integer is
    // undefined, so that case reports sample 0.
    position.setTimeInSamples(std::isfinite(samples) ? (juce::int64) samples : 0);
    position.setIsPlaying(playing);
    return position;
}

PluginFxRack::PluginFxRack()
{
    scratch.setSize(2, blockSize);
}

juce::AudioPluginFormatManager& PluginFxRack::pluginFormats()
{
    // The LV2 format reads every installed bundle when it is made: only a rack that loads an
    // effect pays for that, never the studio's start.
    if (formatManager.getNumFormats() == 0)
        pluginlibrary::addStudioFormats(formatManager);
    return formatManager;
}

PluginFxRack::~PluginFxRack()
{
    reset();
}

// Applies a new block size and rate to everything in the rack. The lock is held throughout, so a
// process call made meanwhile returns with its buffer unchanged.
void PluginFxRack::prepare(int newBlockSize, double newSampleRate)
{
    const juce::ScopedLock hold(lock);
    sampleRate = newSampleRate;
    clock.sampleRate = newSampleRate;
    // blockSize is the step runHosted advances by, so it must stay above zero; the lower limit
    // also covers a caller that passes 0.
    blockSize = std::max(newBlockSize, kSmallestBlockSize);

    // Scratch starts at stereo and grows to the widest loaded effect.
    int channels = 2;
    for (auto& [key, slots] : hostedSlots)
        for (auto& slot : slots)
            if (slot.instance != nullptr)
                channels = std::max(channels, channelsNeeded(*slot.instance));
    scratch.setSize(channels, blockSize);

    for (auto& [key, stock] : stockChains)
    {
        stock->chain.prepare(blockSize, sampleRate);
        // The settings are applied again after preparing, the same order as in makeStockChain.
        applyStockFxParams(*stock);
    }
    for (auto& [key, slots] : hostedSlots)
        for (auto& slot : slots)
            if (slot.instance != nullptr)
            {
                // Each effect is released before it gets the new rate and size, and prepared only
                // once it knows them.
                slot.instance->releaseResources();
                slot.instance->setRateAndBufferSizeDetails(sampleRate, blockSize);
                slot.instance->prepareToPlay(sampleRate, blockSize);
            }
}

// Resets the running chains and effects but leaves the stored settings, bypass flags and messages
// alone.
void PluginFxRack::reset()
{
    const juce::ScopedLock hold(lock);
    for (auto& [key, stock] : stockChains)
        stock->chain.reset();
    for (auto& [key, slots] : hostedSlots)
        for (auto& slot : slots)
            if (slot.instance != nullptr)
                slot.instance->reset();
}

// When the lock is busy the clock simply keeps its previous values until the next call.
void PluginFxRack::setTransport(bool playing, double bpm, double ppqPosition)
{
    const juce::ScopedTryLock hold(lock);
    if (!hold.isLocked())
        return;
    // Keeps the division by bpm in getPosition valid; a NaN fails the comparison and becomes 1 as
    // well.
    clock.bpm = bpm >= 1.0 ? bpm : 1.0;
    clock.ppqPosition = ppqPosition;
    clock.playing = playing;
}

// False can also mean that the lock was busy, so the answer holds for the moment of the call only.
bool PluginFxRack::hasActiveFx(int track, int part)
{
    const juce::ScopedTryLock hold(lock);
    if (!hold.isLocked())
        return false;
    const EffectChannelKey key { track, part };
    if (auto stock = stockChains.find(key); stock != stockChains.end())
        if (isStockChainActive(stock->second->params, stock->second->volume))
            return true;
    if (auto hosted = hostedSlots.find(key); hosted != hostedSlots.end())
        for (const auto& slot : hosted->second)
            if (slot.isActive())
                return true;
    return false;
}

// Like hasActiveFx, but over all channels except the master, whose effects do not count here.
bool PluginFxRack::hasAnyActiveFx()
{
    const juce::ScopedTryLock hold(lock);
    if (!hold.isLocked())
        return false;
    for (const auto& [key, stock] : stockChains)
        if (!isMasterChannel(key) && isStockChainActive(stock->params, stock->volume))
            return true;
    for (const auto& [key, slots] : hostedSlots)
        if (!isMasterChannel(key))
            for (const auto& slot : slots)
                if (slot.isActive())
                    return true;
    return false;
}

// Works in place: the stock chain first, then the active slots in slot order, each hearing the one
// before. A channel without entries, or a busy lock, leaves the buffer as it was.
void PluginFxRack::process(int track, int part, juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedTryLock hold(lock);
    if (!hold.isLocked())
        return;
    const EffectChannelKey key { track, part };
    if (auto stock = stockChains.find(key); stock != stockChains.end())
        if (isStockChainActive(stock->second->params, stock->second->volume))
            runStock(*stock->second, buffer);
    if (auto hosted = hostedSlots.find(key); hosted != hostedSlots.end())
        for (auto& slot : hosted->second)
            if (slot.isActive())
                runHosted(slot, buffer);
}

void PluginFxRack::runStock(StockFxChain& stock, juce::AudioBuffer<float>& buffer)
{
    // The chain gets the tempo before each block, so a change made by setTransport takes effect
    // from the next block on.
    stock.chain.setTempo(Tempo(clock.bpm));
    stock.chain.process(buffer);
    // The volume comes after the chain; a buffer still marked as cleared would gain nothing from
    // it.
    if (buffer.getNumChannels() > 0 && !buffer.hasBeenCleared())
        buffer.applyGain(stockChainGain(stock.volume));
}

// Runs one hosted effect over the buffer in pieces of at most blockSize, by way of scratch. The
// caller holds the rack's lock.
void PluginFxRack::runHosted(HostedEffectSlot& slot, juce::AudioBuffer<float>& buffer)
{
    auto& effect = *slot.instance;
    // contents holds this same lock while it asks the effect for its state. Trying instead of
    // waiting lets the audio pass unprocessed for that block.
    const juce::ScopedTryLock callbackHold(effect.getCallbackLock());
    if (!callbackHold.isLocked())
        return;

    const int outputs = effect.getTotalNumOutputChannels();
    const int width = std::max(channelsNeeded(effect), 1);
    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (outputs < 1 || channels < 1)
        return;

    // The effect was prepared for blockSize, so a longer buffer is split: 1200 samples at a block
    // size of 512 become 512, 512 and 176.
    for (int start = 0; start < total; start += blockSize)
    {
        const int length = std::min(blockSize, total - start);
        // The last argument keeps the memory already allocated when it is large enough, so a
        // shorter last piece need not allocate.
        scratch.setSize(width, length, false, false, true);
        scratch.clear();
        // For a silent buffer scratch just stays cleared, but the effect still runs, so a delay or
        // reverb tail can ring out.
        if (!buffer.hasBeenCleared())
            for (int channel = 0; channel < width; ++channel)
            {
                if (outputs == 1 && channel == 0)
                {
                    // A mono effect hears the stereo input folded down; a mono input passes as it is.
                    scratch.addFrom(0, 0, buffer, 0, start, length, 0.5f);
                    scratch.addFrom(0, 0, buffer, std::min(channels, 2) - 1, start, length, 0.5f);
                }
                else
                {
                    // An effect input beyond the buffer's channels hears the last channel, so a
                    // mono buffer feeds both inputs of a stereo effect.
                    scratch.copyFrom(channel, 0, buffer, std::min(channel, channels - 1), start, length);
                }
            }

        // Effects get an empty MIDI buffer each time; this drops anything the previous one wrote
        // into it.
        noMidi.clear();
        effect.processBlock(scratch, noMidi);

        // Infinite or NaN samples must not reach the buffer, where later effects could keep them
        // in their feedback. The slot is bypassed with a message, this piece and the rest stay
        // unprocessed, and earlier pieces keep the effect's sound.
        if (!outputIsFinite(scratch, outputs, length))
        {
            slot.saved.bypass = true;
            slot.saved.message = kInvalidAudioMessage;
            return;
        }
        // A buffer channel beyond the effect's outputs takes the last output, so a mono effect
        // sounds on both sides.
        for (int channel = 0; channel < channels; ++channel)
            buffer.copyFrom(channel, start, scratch, std::min(channel, outputs - 1), 0, length);
    }
}

// A channel that never had a stock chain answers with the defaults, and no chain is created by
// asking.
StemFxParams PluginFxRack::stockParams(int track, int part) const
{
    const juce::ScopedLock hold(lock);
    if (auto stock = stockChains.find({ track, part }); stock != stockChains.end())
        return stock->second->params;
    return stockChainDefaults();
}

// Builds a complete chain that is not yet in the rack. Callers do this before taking the lock,
// since the work allocates.
std::unique_ptr<StockFxChain> PluginFxRack::makeStockChain(const StockChainSettings& settings) const
{
    auto stock = std::make_unique<StockFxChain>();
    stock->params = settings.params;
    stock->volume = settings.volumeDb;
    stock->chain.prepare(getBlockSize(), getSampleRate());
    applyStockFxParams(*stock);
    return stock;
}

// An existing chain is changed in place and keeps running; only a channel without one gets a new
// chain. The volume is clamped either way.
void PluginFxRack::setStockFx(int track, int part, const StemFxParams& params, float volumeDb)
{
    const EffectChannelKey key { track, part };
    const StockChainSettings settings { params, clampMixGainDb(volumeDb) };
    {
        const juce::ScopedLock hold(lock);
        if (auto stock = stockChains.find(key); stock != stockChains.end())
        {
            stock->second->params = settings.params;
            stock->second->volume = settings.volumeDb;
            applyStockFxParams(*stock->second);
            return;
        }
    }
    // A new chain allocates its delay and reverb lines: that happens before the rack is locked.
    auto created = makeStockChain(settings);
    const juce::ScopedLock hold(lock);
    // created is declared before hold, so whatever the swap puts into it is destroyed after the
    // lock is released.
    std::swap(stockChains[key], created);
}

// Returns the new effect, or null with the reason in error. The effect is not prepared yet;
// prepareEffect must follow before it can process.
std::unique_ptr<juce::AudioPluginInstance> PluginFxRack::createEffect(const juce::PluginDescription& description,
                                                                      juce::String& error)
{
    if (isRefusedAsEffect(description))
    {
        error = kNotAnEffectMessage;
        return nullptr;
    }

    // Looking for a matching format first gives a clear message for a kind of plug-in this build
    // cannot host, instead of a general loading failure.
    bool formatFound = false;
    for (auto* format : pluginFormats().getFormats())
        formatFound = formatFound
                      || (format->getName() == description.pluginFormatName
                          && format->fileMightContainThisPluginType(description.fileOrIdentifier));
    if (!formatFound)
    {
        error = kNoFormatMessage;
        return nullptr;
    }

    juce::String formatError;
    auto effect = pluginFormats().createPluginInstance(description, getSampleRate(), getBlockSize(), formatError);
    // The format's own explanation is preferred; the general message covers a format that gave
    // none.
    if (effect == nullptr)
        error = formatError.isNotEmpty() ? formatError : juce::String(kNotLoadedMessage);
    return effect;
}

// Makes an effect ready to process and returns an empty string, or the reason it cannot be used.
// The layout must be settled before prepareToPlay, and the state goes in last, when the effect is
// fully set up.
juce::String PluginFxRack::prepareEffect(juce::AudioPluginInstance& effect, const juce::MemoryBlock& state)
{
    if (effect.getBusCount(true) == 0 || effect.getBusCount(false) == 0 || effect.getTotalNumInputChannels() == 0
        || effect.getTotalNumOutputChannels() == 0)
        return kNoAudioMessage;
    if (!usePlainLayout(effect))
        return kNoPlainLayoutMessage;

    const double rate = getSampleRate();
    const int size = getBlockSize();
    // The effect keeps a pointer to this rack's clock, so later transport changes reach it without
    // another call.
    effect.setPlayHead(&clock);
    effect.setRateAndBufferSizeDetails(rate, size);
    effect.prepareToPlay(rate, size);
    if (state.getSize() > 0)
        effect.setStateInformation(state.getData(), (int) state.getSize());
    return {};
}

juce::String PluginFxRack::loadEffectIntoSlot(int track, int part, unsigned slot,
                                              const juce::PluginDescription& description,
                                              const juce::MemoryBlock& state)
{
    // Checked before anything is created, so a wrong slot costs no plug-in load. A negative index
    // cast to unsigned becomes huge and is refused too.
    if (slot >= (unsigned) effectSlotsPerChannel)
        return kSlotRangeMessage;
    juce::String error;
    auto effect = createEffect(description, error);
    if (effect == nullptr)
        return error;
    return installEffect(track, part, slot, description, std::move(effect), state);
}

// Takes an effect that already exists, so it repeats the checks of loadEffectIntoSlot for callers
// that come here directly. On any failure the slot keeps its content and the passed effect is
// destroyed with its pointer.
juce::String PluginFxRack::installEffect(int track, int part, unsigned slot,
                                         const juce::PluginDescription& description,
                                         std::unique_ptr<juce::AudioPluginInstance> effect,
                                         const juce::MemoryBlock& state)
{
    if (slot >= (unsigned) effectSlotsPerChannel)
        return kSlotRangeMessage;
    if (isRefusedAsEffect(description))
        return kNotAnEffectMessage;
    if (effect == nullptr)
        return kNotLoadedMessage;
    if (const auto problem = prepareEffect(*effect, state); problem.isNotEmpty())
        return problem;

    storeSlot({ track, part }, slot, { savedSlotFor(description, state), std::move(effect) });
    return {};
}

// The one way a hosted slot's content is replaced. filled is taken by value so that it can carry
// the old content out of the lock.
void PluginFxRack::storeSlot(const EffectChannelKey& key, unsigned slot, HostedEffectSlot filled)
{
    {
        const juce::ScopedLock hold(lock);
        // Scratch is widened under the same lock that installs the effect, so process does not
        // meet an effect wider than the buffer was made for.
        if (filled.instance != nullptr && channelsNeeded(*filled.instance) > scratch.getNumChannels())
            scratch.setSize(channelsNeeded(*filled.instance), blockSize);
        std::swap(hostedSlots[key][slot], filled);
    }
    // `filled` now holds what the slot held before; its effect is destroyed here, unlocked.
}

void PluginFxRack::removeEffect(int track, int part, unsigned slot)
{
    // Storing an empty slot swaps the effect out; an index out of range does nothing.
    if (slot < (unsigned) effectSlotsPerChannel)
        storeSlot({ track, part }, slot, {});
}

// Changes only channels that already have slots; it does not create an entry for others.
void PluginFxRack::setEffectBypassed(int track, int part, unsigned slot, bool bypassed)
{
    const juce::ScopedLock hold(lock);
    auto hosted = hostedSlots.find({ track, part });
    if (slot >= (unsigned) effectSlotsPerChannel || hosted == hostedSlots.end())
        return;
    auto& target = hosted->second[slot];
    target.saved.bypass = bypassed;
    // Switching a loaded effect back on clears the message runHosted may have left. A slot without
    // an effect keeps its message, which says why nothing is loaded and which loadNewlyInstalled
    // looks for.
    if (!bypassed && target.instance != nullptr)
        target.saved.message = {};
}

// A copy of what the rack has stored. The state in it is the one the effect was loaded with;
// contents is the method that asks running effects for their present state.
SavedEffectSlot PluginFxRack::slotContents(int track, int part, unsigned slot) const
{
    const juce::ScopedLock hold(lock);
    auto hosted = hostedSlots.find({ track, part });
    if (slot >= (unsigned) effectSlotsPerChannel || hosted == hostedSlots.end())
        return {};
    return hosted->second[slot].saved;
}

HostedEffectSlot PluginFxRack::hostedSlot(int track, int part, unsigned slot) const
{
    const juce::ScopedLock hold(lock);
    auto hosted = hostedSlots.find({ track, part });
    if (slot >= (unsigned) effectSlotsPerChannel || hosted == hostedSlots.end())
        return {};
    const HostedEffectSlot& found = hosted->second[slot];
    // The instance is shared, not copied: the effect stays alive for the caller even if the slot
    // is emptied meanwhile.
    return { SavedEffectSlot(found.saved), found.instance };
}

float PluginFxRack::stockVolumeDb(int track, int part) const
{
    const juce::ScopedLock hold(lock);
    if (auto stock = stockChains.find({ track, part }); stock != stockChains.end())
        return stock->second->volume;
    return 0.0f;
}

// The reader runs under the lock, so it should be brief and must not keep the reference. Without a
// chain it is not called and the result is false.
bool PluginFxRack::readStockChain(int track, int part, const std::function<void(const MixFx&)>& reader) const
{
    const juce::ScopedLock hold(lock);
    auto stock = stockChains.find({ track, part });
    if (stock == stockChains.end())
        return false;
    reader(stock->second->chain);
    return true;
}

// Collects the rack as plain data in two passes: stored settings and effect pointers under the
// lock, then each effect's current state and parameters without it.
EffectRackContents PluginFxRack::contents() const
{
    // An effect together with the place its state belongs. Sharing ownership keeps it alive if its
    // slot is replaced between the two passes.
    struct Running
    {
        EffectChannelKey key;
        size_t index;
        std::shared_ptr<juce::AudioPluginInstance> instance;
    };
    EffectRackContents saved;
    std::vector<Running> running;
    {
        const juce::ScopedLock hold(lock);
        for (const auto& [key, slots] : hostedSlots)
            for (size_t index = 0; index < slots.size(); ++index)
            {
                // Built as a temporary so that the state is not copy-assigned, which fails for an
                // empty block, as noted in savedSlotFor.
                saved.hosted[key][index] = SavedEffectSlot(slots[index].saved);
                if (slots[index].instance != nullptr)
                    running.push_back({ key, index, slots[index].instance });
            }
        for (const auto& [key, stock] : stockChains)
            saved.stock[key] = { stock->params, stock->volume };
    }

    // Asking an effect for its state can take long; the rack stays free for the audio thread.
    for (const auto& effect : running)
    {
        juce::MemoryBlock state;
        {
            // Keeps runHosted out of the effect while it writes its state; blocks that arrive
            // meanwhile pass this effect by.
            const juce::ScopedLock callbackHold(effect.instance->getCallbackLock());
            effect.instance->getStateInformation(state);
        }
        auto& savedSlot = saved.hosted[effect.key][effect.index];
        savedSlot.state = std::move(state);
        savedSlot.parameters = parametersOf(*effect.instance);
    }
    return saved;
}

// Rebuilds a slot from its saved form. It always returns a slot: with an effect and no message on
// success, otherwise without an effect but with the saved data kept and the reason as its message.
HostedEffectSlot PluginFxRack::loadSavedSlot(const SavedEffectSlot& savedSlot)
{
    HostedEffectSlot filled { savedSlot, nullptr };
    filled.saved.message.clear();
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> effect;
    // Stands for XML that cannot be read. createEffect replaces it when it fails, and
    // prepareEffect's answer replaces it once there is an effect.
    juce::String problem = kNotLoadedMessage;
    const auto xml = juce::parseXML(savedSlot.descriptionXml);
    if (xml != nullptr && description.loadFromXml(*xml))
        effect = createEffect(description, problem);
    if (effect != nullptr)
        problem = prepareEffect(*effect, savedSlot.state);
    if (effect != nullptr && problem.isEmpty())
    {
        // Parameters are applied after the state, so where the two differ the saved parameter
        // values win.
        applyParameters(*effect, savedSlot.parameters);
        filled.instance = std::move(effect);
    }
    else
    {
        filled.saved.message = problem;
    }
    return filled;
}

// Retries slots whose plug-in was reported as not installed and is now in the catalogue, and
// returns how many loaded. Places are gathered under the lock, but loading happens after it is
// released.
int PluginFxRack::loadNewlyInstalled(const PluginCatalogue& installed)
{
    std::vector<std::pair<EffectChannelKey, unsigned>> waiting;
    {
        const juce::ScopedLock hold(lock);
        for (const auto& [key, slots] : hostedSlots)
            for (unsigned index = 0; index < (unsigned) slots.size(); ++index)
                if (slots[index].instance == nullptr && slots[index].saved.message == pluginNotInstalledMessage
                    && catalogueHolds(installed, slots[index].saved.plugin))
                    waiting.emplace_back(key, index);
    }
    int loaded = 0;
    for (const auto& [key, index] : waiting)
    {
        auto filled = loadSavedSlot(slotContents(key.track, key.part, index));
        if (filled.instance != nullptr)
            ++loaded;
        // A failed try is stored as well: its new message replaces the old one, so the slot
        // normally no longer matches the search above.
        storeSlot(key, index, std::move(filled));
    }
    return loaded;
}

// Replaces everything in the rack. Audio can go on meanwhile: channels are empty at first and
// regain their chains and effects one at a time.
void PluginFxRack::restore(const EffectRackContents& saved)
{
    std::map<EffectChannelKey, Slots> previousSlots;
    std::map<EffectChannelKey, std::unique_ptr<StockFxChain>> previousChains;
    {
        const juce::ScopedLock hold(lock);
        std::swap(previousSlots, hostedSlots);
        std::swap(previousChains, stockChains);
    }
    // The old effects and chains are destroyed here, after the lock is released and before new
    // ones are loaded.
    previousSlots.clear();
    previousChains.clear();

    for (const auto& [key, settings] : saved.stock)
    {
        auto chain = makeStockChain(settings);
        const juce::ScopedLock hold(lock);
        std::swap(stockChains[key], chain);
    }

    for (const auto& [key, slots] : saved.hosted)
        for (unsigned index = 0; index < (unsigned) slots.size(); ++index)
        {
            const SavedEffectSlot& savedSlot = slots[index];
            if (!savedSlot.isUsed())
                continue;
            // A slot saved with a message is put back as it was, without a loading attempt, so its
            // message and data survive; one marked as not installed can be picked up later by
            // loadNewlyInstalled.
            if (savedSlot.message.isEmpty())
                storeSlot(key, index, loadSavedSlot(savedSlot));
            else
                storeSlot(key, index, { savedSlot, nullptr });
        }
}

// Makes an independent copy of the rack at another rate and block size, with its own effect
// instances. It returns null and sets error if an effect that should sound could not be loaded.
std::shared_ptr<PluginFxRack> PluginFxRack::snapshot(double newSampleRate, int newBlockSize,
                                                     juce::String& error) const
{
    std::shared_ptr<PluginFxRack> copy(new PluginFxRack(), deleteOnMessageThread);
    // Prepared before restoring, so every chain and effect is built for the new rate and size from
    // the start.
    copy->prepare(newBlockSize, newSampleRate);
    copy->restore(contents());

    // Declared after copy, so on an early return the lock is released before the copy that owns it
    // goes away.
    const juce::ScopedLock hold(copy->lock);
    for (const auto& [key, slots] : copy->hostedSlots)
        for (const auto& slot : slots)
            if (slot.saved.isUsed() && !slot.saved.bypass && slot.saved.message.isNotEmpty())
            {
                // Only the first such slot is reported, for example as "Name: Plugin could not be
                // loaded." A bypassed slot does not count, since it would not be heard.
                error = slot.saved.plugin.name + ": " + slot.saved.message;
                return {};
            }
    for (auto& [key, slots] : copy->hostedSlots)
        for (auto& slot : slots)
            if (slot.instance != nullptr)
                slot.instance->setNonRealtime(true);
    return copy;
}

// Takes the lock itself; JUCE's CriticalSection is re-entrant, so a method already holding it may
// call this too.
double PluginFxRack::getSampleRate() const
{
    const juce::ScopedLock hold(lock);
    return sampleRate;
}

int PluginFxRack::getBlockSize() const
{
    const juce::ScopedLock hold(lock);
    return blockSize;
}

// Returns a copy, so the fields belong together even if setTransport runs right afterwards.
PluginFxRack::Clock PluginFxRack::getClock() const
{
    const juce::ScopedLock hold(lock);
    return clock;
}
