#pragma once

#include "instruments/instrument-slots.h"
#include "instruments/sf2-synth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/** The built-in SoundFont instruments: 18 fixed font slots, each loaded once as a master
    player, and for each of 64 buses a copy of every loaded slot, so that notes on
    different buses never share voices. */
class OpenInstruments
{
public:
    using FontId = int;

    static constexpr int kSlotCount = instrument_slots::kSlotCount;
    static constexpr int kBusCount = 64;
    static constexpr int kVoicesPerCopy = 32;
    static constexpr float kGlobalGainDb = -6.0f;
    /** Starts the log line written for a copy of a slot's font that does not load. */
    static constexpr const char* kCopyNotLoadedLogText = "SoundFont copy not loaded: ";

    struct VoiceRef
    {
        int font = -1;
        int preset = -1; // index in the font's preset order, not a MIDI program number

        bool valid() const { return font != -1 && preset >= 0; }
        bool operator==(const VoiceRef&) const = default;
    };

    /** Searches the user's Instruments folder, then the program's Resources/Instruments. */
    OpenInstruments();
    /** Searches only these folders, in order (tests and tools). */
    explicit OpenInstruments(juce::Array<juce::File> instrumentFolders);
    ~OpenInstruments();
    OpenInstruments(const OpenInstruments&) = delete;
    OpenInstruments& operator=(const OpenInstruments&) = delete;

    /** The first regular file of that name (within the SoundFont size cap) in the search
        folders; an empty File when none has one. */
    juce::File findInstrumentFile(const juce::String& fileName) const;
    /** Loads the first copy of that name, in search order, that loads; each copy that does
        not load gets a line in the log and the next one is tried. */
    bool loadSlot(FontId slot, const juce::String& fileName);
    /** Loads the missing slots, sets the output rate (at least 8000 Hz) and makes the bus copies. */
    void prepare(double sampleRate);

    bool hasFont(FontId slot) const;
    sf2::Synthesiser* fontFor(FontId slot) const;
    bool isReady() const;
    bool hasNaturalLeads() const;
    double currentSampleRate() const { return sampleRate; }

    /** The slot and preset for a catalogue preset, reading its id, category and voice kind. */
    template <typename PresetRow>
    VoiceRef voiceFor(const PresetRow& preset) const
    {
        return voiceForPreset(textOf(preset.id), textOf(preset.category), (int) preset.voiceKind);
    }
    static VoiceRef voiceForPreset(const juce::String& id, const juce::String& category, int voiceKind);

    void noteOn(VoiceRef ref, int note, float velocity, int bus, float gain);
    void noteOff(VoiceRef ref, int note, int bus);
    /** Releases every sounding note; release tails still sound. */
    void allNotesOff();
    /** Silences everything at once. */
    void reset();

    /** Adds the bus-0 copies of all slots. */
    void render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    bool renderFont(FontId slot, juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    /** Adds every slot active on the bus. Takes no lock: trigger and render on one thread. */
    void renderBus(int bus, juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    juce::String statusLine() const;

    bool isBusActive(int bus, FontId slot) const;
    sf2::Synthesiser* busFont(int bus, FontId slot) const;

private:
    static juce::String textOf(const char* text) { return text == nullptr ? juce::String() : juce::String(text); }
    static juce::String textOf(const juce::String& text) { return text; }
    static juce::String textOf(std::string_view text) { return juce::String(std::string(text)); }

    /** Every entry of that name in these folders, in their order. */
    static juce::Array<juce::File> copiesOf(const juce::String& fileName, const juce::Array<juce::File>& folders);
    bool loadSlotFrom(FontId slot, const juce::String& fileName, const juce::Array<juce::File>& folders);
    /** Copies every loaded master onto each bus that lacks it. */
    void makeBusCopies();
    bool busIsValid(int bus) const { return bus >= 0 && bus < kBusCount; }
    /** Renders a copy and adds its frames at the slot's gain. */
    void renderFrames(sf2::Synthesiser& copy, FontId slot, juce::AudioBuffer<float>& buffer, int startSample,
                      int numSamples);

    juce::Array<juce::File> searchFolders;
    // The program's own fonts, which every engine of the process shares.
    juce::File builtInFolder;
    std::array<std::array<std::unique_ptr<sf2::Synthesiser>, kSlotCount>, kBusCount> busFonts;
    std::array<std::array<bool, kSlotCount>, kBusCount> busActive {};
    std::array<std::unique_ptr<sf2::Synthesiser>, kSlotCount> fonts;
    std::array<juce::String, kSlotCount> fontFiles;
    double sampleRate = 44100.0;
    juce::CriticalSection lock;
    std::vector<float> mixBuffer;
};
