#pragma once

#include "engine/vocal-bank-mix-inputs.h"
#include "song/tempo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

/** Up to eight microphone takes recorded against the playing song and mixed back in time
    with it. The bank opens its own input-only device, so vocals can come from another
    device than the one the beat plays on.

    Threads: the message thread adds, arms, commits, saves and loads; the audio thread calls
    mixInto; the microphone device's thread calls the device callback. Every buffer is sized
    on the message thread, so neither audio path allocates, and neither ever waits on the
    bank's lock: the audio thread skips a block when the lock is busy, and the capture thread
    appends samples without it (see audioDeviceIOCallbackWithContext). */
class VocalBank final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int maxSlots = 8;

    /** Vocal slot i is processed by the effect rack as channel (firstEffectTrack + i, -1). */
    static constexpr int firstEffectTrack = 100;

    static constexpr double defaultSampleRate = 44100.0;

    /** Shown when the microphone cannot be opened for recording. */
    static constexpr const char* microphoneUnavailableMessage =
        "Microphone unavailable. Check microphone permission and input settings.";

    VocalBank();
    ~VocalBank() override;

    VocalBank(const VocalBank&) = delete;
    VocalBank& operator=(const VocalBank&) = delete;

    /** The processor's prepare step: sizes the mix scratch to two channels of the block size
        and keeps the host rate (44100 when the given rate is not above 1). */
    void prepare(double sampleRate, int blockSize);

    /** Adds the next slot and returns its index, or -1 when all eight are in use. */
    int addSlot();

    /** Ends any recording, opens the microphone and starts recording into `slot` from song
        time `startSeconds`; the capture buffer holds the rest of the song (at least 0.1 s).
        Returns false and sets the last error when no microphone input is available. */
    bool armSlot(int slot, double startSeconds, double songLengthSeconds);

    /** Ends any recording and starts recording into `slot`, fed by whoever calls the device
        callback at `inputSampleRate` (armSlot does this for the microphone it opens). */
    bool startCapture(int slot, double inputSampleRate, double startSeconds, double songLengthSeconds);

    /** Ends a recording, closes the microphone and gives the captured samples to the slot
        that was recording. */
    void commitTake();

    /** Adds every audible take to `out` for the block that starts at song beat `startBeat`.
        Audio thread: never allocates, and mixes nothing when the bank's lock is busy. */
    void mixInto(juce::AudioBuffer<float>& out, const SoloState& solo, FxProcessor* rack, double startBeat,
                 Tempo tempo, double sampleRate);

    /** What an offline mix hears of one slot: its take (channel 0 is the voice) and placement. */
    using TakeVisitor = std::function<void(int slot, double startSeconds, double sampleRate,
                                           const juce::AudioBuffer<float>& take)>;

    /** Calls visit, in slot order and under the bank's lock, for every take that mixInto would
        play under these solos: a take with samples, not muted, and soloed when any solo is on. */
    void visitAudibleTakes(const SoloState& solo, const TakeVisitor& visit) const;

    /** Calls visit under the bank's lock with one added slot's take as it stands (possibly
        empty), so a caller reads it without copying it; nothing for a slot not added. */
    void visitTake(int slot, const TakeVisitor& visit) const;

    /** Empties an added slot: no take, start time 0. A recording into it is committed first. */
    void clearSlot(int slot);

    /** Writes a slot's take as a mono 24-bit WAV file and returns its full path, or an empty
        string when the slot has no take or the write failed (any earlier file is kept). */
    juce::String saveTakeWav(int slot, const juce::File& file);

    /** Gives `slot` the take stored in a WAV file, placed at song time `startSeconds`. */
    bool loadTakeWav(int slot, const juce::File& file, double startSeconds);

    /** Ends any recording and frees every slot, as a project that is opened needs. */
    void removeAllSlots();

    int getSlotCount() const { return slotCount.load(); }
    int getRecordingSlot() const { return recordingSlot.load(); }
    /** A recording reached the end of its buffer by itself: its take is in its slot, while the
        microphone stays open until commitTake. */
    bool hasFilledCapture() const { return captureFilled.load(); }
    juce::String getSlotName(int slot) const;
    bool slotHasTake(int slot) const;
    /** Where the slot's take starts on the song's time line, in seconds (0 for no slot). */
    double getSlotStartSeconds(int slot) const;
    /** Moves the slot's take on the song's time line; nothing while a recording runs. */
    void setSlotStartSeconds(int slot, double startSeconds);
    bool isSlotMuted(int slot) const;
    void setSlotMuted(int slot, bool shouldBeMuted);

    /** Why the microphone could not be opened the last time, empty after a success. */
    juce::String getLastError() const { return lastError; }
    double getInputSampleRate() const { return inputSampleRate; }
    double getHostSampleRate() const { return hostSampleRate; }

    void audioDeviceIOCallbackWithContext(const float* const* input, int numInputChannels, float* const* output,
                                          int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    struct Slot
    {
        juce::AudioBuffer<float> take;
        std::atomic<bool> hasTake { false };
        std::atomic<bool> muted { false };
        juce::String name { "VOCALS" };
        double startSeconds = 0.0;
        double sampleRate = defaultSampleRate;
    };

    bool isAddedSlot(int slot) const { return slot >= 0 && slot < slotCount.load(); }
    bool isAudible(int slotIndex, const SoloState& solo, bool soloActive) const;
    bool beginCapture(int slot, double deviceSampleRate, double startSeconds, double songLengthSeconds);
    void finishFullCapture(int slot);
    void mixSlot(int slotIndex, juce::AudioBuffer<float>& out, int numChannels, FxProcessor* rack,
                 double blockStartSeconds, double sampleRate);

    juce::String lastError;
    juce::AudioDeviceManager deviceManager;
    double inputSampleRate = defaultSampleRate;
    juce::CriticalSection lock;
    std::array<Slot, maxSlots> slots;

    // The capture buffer and its counters belong to the message thread while no recording
    // runs, and to the capture callback from the moment recordingSlot is published until the
    // recording ends (the callback fills it, or commitTake ends it after detaching the
    // callback), so the callback appends without taking the lock.
    juce::AudioBuffer<float> recording;
    juce::AudioBuffer<float> mixScratch;
    int recordedSamples = 0;
    int recordCapacity = 0;

    double hostSampleRate = defaultSampleRate;
    std::atomic<int> slotCount { 0 };
    std::atomic<int> recordingSlot { -1 };
    std::atomic<bool> captureFilled { false };
};
