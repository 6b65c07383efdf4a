#pragma once

#include "instruments/sf2-voice.h"

#include <cstddef>
#include <memory>
#include <new>
#include <span>

namespace sf2
{
enum class OutputMode
{
    stereoInterleaved,
};

/** One SoundFont player: a font shared with its copies, plus a fixed pool of voices of
    its own. Loading, copying and changing the voice limit allocate; note-on, note-off and
    render never do. */
class Synthesiser
{
public:
    static constexpr int kDefaultVoiceLimit = 32;

    explicit Synthesiser(std::shared_ptr<const FontData> font);
    // A player's voices are its own: a new player on the same font is made with copy().
    Synthesiser(const Synthesiser&) = delete;
    Synthesiser& operator=(const Synthesiser&) = delete;

    /** Loads a font file; null with a one-line reason when the file is unusable. */
    static std::unique_ptr<Synthesiser> load(const juce::File& file, AttenuationRule rule, juce::String& error);

    /** Room for the voices of many players in one allocation. A bank of copies then costs one
        allocation, and a voice's memory is not written until a note starts it. */
    class VoiceStore;
    static std::shared_ptr<VoiceStore> makeVoiceStore(size_t voices);

    /** A new player on the same font data, with its own silent voices and these settings. */
    std::unique_ptr<Synthesiser> copy() const;
    /** The same with that many voices taken from the store; null when the store has no room left. */
    std::unique_ptr<Synthesiser> copy(const std::shared_ptr<VoiceStore>& store, int voices) const;

    void setOutput(OutputMode mode, double sampleRate, float globalGainDb);
    void setVoiceLimit(int voices);

    const FontData& font() const { return *fontData; }
    int presetCount() const { return (int) fontData->presets.size(); }
    double sampleRate() const { return outputRate; }

    /** The serial that the next note-on stamps on every voice it starts. */
    uint32_t nextNoteOnSerial() const { return noteOnSerial; }

    /** Starts every region of the preset that holds the key and velocity (0..1). Returns
        whether any voice started. */
    bool noteOn(int presetIndex, int key, float velocity);
    void noteOff(int presetIndex, int key);
    void allNotesOff();
    /** Silences every voice at once, without release tails. */
    void reset();

    /** Writes (does not mix) frames of interleaved stereo into output. */
    void render(float* output, int frames);
    /** Writes (does not mix) frames of stereo into two channels. */
    void render(float* left, float* right, int frames);
    int activeVoiceCount() const;

    // The voices themselves, for callers that adjust what a note-on started. Only a playing
    // voice (or one that has played) may be read.
    int voiceCapacity() const { return (int) playing.size(); }
    bool voiceIsPlaying(int index) const { return playing[(size_t) index] != 0; }
    uint32_t voiceNoteOnSerial(int index) const { return voiceAt((size_t) index).noteOnSerial; }
    const Region& voiceRegion(int index) const { return *voiceAt((size_t) index).region; }
    void addVoiceGainDb(int index, float decibels) { voiceAt((size_t) index).noteGainDb += decibels; }
    /** Turns the voice's low-pass on at a fixed cutoff (a fraction of the output rate). */
    void setVoiceLowPass(int index, double cutoffOverRate, double inverseQ);
    const LowPass& voiceLowPass(int index) const { return voiceAt((size_t) index).filter; }

private:
    // Raw room for one voice: a voice is built by the note-on that starts it, so a pool that
    // no note reaches is never written (a studio keeps over a thousand bus copies, most silent).
    struct VoiceRoom
    {
        alignas(Voice) std::byte bytes[sizeof(Voice)];
    };

    Synthesiser(std::shared_ptr<const FontData> font, const std::shared_ptr<VoiceStore>& store, size_t voices);
    /** Takes the voices from the store; nothing changes when it has no room left. */
    void takeVoices(const std::shared_ptr<VoiceStore>& store, size_t voices);

    Voice& voiceAt(size_t index) { return *std::launder(reinterpret_cast<Voice*>(rooms[index].bytes)); }
    const Voice& voiceAt(size_t index) const
    {
        return *std::launder(reinterpret_cast<const Voice*>(rooms[index].bytes));
    }
    void startVoice(size_t index, uint32_t serial, int presetIndex, const Region& region, int key, float velocity);
    size_t freeVoice(uint32_t serial) const;
    /** Returns whether the voice still plays. */
    bool renderVoice(Voice& voice, float* left, float* right, int frames);

    std::shared_ptr<const FontData> fontData;
    std::shared_ptr<VoiceStore> voiceStore; // where the voices below live
    VoiceRoom* rooms = nullptr;
    std::span<uint8_t> playing; // per voice: 1 while it sounds; a voice never started is 0
    double outputRate = 44100.0;
    double controlBlockSeconds = 0;
    float globalGainDb = 0.0f;
    uint32_t noteOnSerial = 1;
    uint64_t voiceStarts = 0;
};
} // namespace sf2
