/*
 * Records microphone input into slots and plays the finished takes back in time with the song. A
 * recording is set up by beginCapture, filled block by block in the device callback, and handed to
 * its slot either by finishFullCapture when the buffer is full or by commitTake when it is ended
 * early. Publishing recordingSlot passes the capture buffer to the callback, and setting it to -1
 * passes it back. The slots' takes and placements are exchanged under the lock, mostly by swapping
 * buffers, so that memory is allocated and freed outside it.
 */
#include "recording/vocal-bank.h"

#include "recording/vocal-bank-wav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr int scratchChannels = 2;
constexpr double minimumCaptureSeconds = 0.1;

// The flag alone is not enough: mixSlot takes a read pointer to channel 0 without checking again,
// so the buffer must really have a channel and samples.
bool hasPlayableTake(const juce::AudioBuffer<float>& take, bool hasTakeFlag)
{
    return hasTakeFlag && take.getNumChannels() > 0 && take.getNumSamples() > 0;
}

// Slot 0 is "VOCALS" and slot 1 is "VOCAL 2", so the numbers shown count from one.
juce::String slotName(int slot)
{
    return slot == 0 ? juce::String("VOCALS") : "VOCAL " + juce::String(slot + 1);
}

// Sizes the buffer for the rest of the song: at 48000 Hz, a start at 10 s in a song of 180 s gives
// 170 s, or 8160000 samples. A start at or past the song's end gives the minimum, 4800 samples at
// that rate.
int captureCapacity(double deviceSampleRate, double startSeconds, double songLengthSeconds)
{
    double seconds = songLengthSeconds - startSeconds;

    // A song length that is not a number still records the minimum rather than nothing.
    if (! std::isfinite(seconds) || seconds < minimumCaptureSeconds)
        seconds = minimumCaptureSeconds;

    const double samples = std::ceil(deviceSampleRate * seconds);
    // The limit is applied in double, since casting a value beyond the int range is undefined.
    return static_cast<int>(std::clamp(samples, 1.0, static_cast<double>(std::numeric_limits<int>::max())));
}
} // namespace

VocalBank::VocalBank() = default;

// Detaches the callback and closes the device while the buffers the callback writes to still
// exist.
VocalBank::~VocalBank()
{
    commitTake();
}

void VocalBank::prepare(double sampleRate, int blockSize)
{
    juce::AudioBuffer<float> scratch(scratchChannels, std::max(1, blockSize));
    scratch.clear();

    {
        // The old scratch ends up in the local buffer, which outlives this block and is therefore
        // freed after the lock is released.
        const juce::ScopedLock scopedLock(lock);
        std::swap(mixScratch, scratch);
        hostSampleRate = sampleRate > 1.0 ? sampleRate : defaultSampleRate;
    }
}

int VocalBank::addSlot()
{
    const int slot = slotCount.load();

    if (slot >= maxSlots)
        return -1;

    juce::AudioBuffer<float> previousTake;

    {
        const juce::ScopedLock scopedLock(lock);
        Slot& added = slots[static_cast<size_t>(slot)];
        std::swap(added.take, previousTake);
        added.hasTake = false;
        added.muted = false;
        added.startSeconds = 0.0;
        added.name = slotName(slot);
    }

    // The count is raised last, so a thread that sees the new count finds the slot already reset.
    slotCount.store(slot + 1);
    return slot;
}

bool VocalBank::armSlot(int slot, double startSeconds, double songLengthSeconds)
{
    // An earlier recording must end before the device is opened again, because its callback would
    // still be attached to the same device manager.
    commitTake();

    if (! isAddedSlot(slot))
        return false;

    // The device is opened without the bank's lock: opening can take long, and the audio
    // thread would drop every vocal for as long as the lock is held.
    const juce::String openError = deviceManager.initialise(1, 0, nullptr, true);
    auto* device = deviceManager.getCurrentAudioDevice();

    // A device can open and still offer no active input, which would record nothing, so that
    // counts as a failure too.
    if (openError.isNotEmpty() || device == nullptr || device->getActiveInputChannels().isZero())
    {
        deviceManager.closeAudioDevice();
        lastError = microphoneUnavailableMessage;
        return false;
    }

    lastError.clear();

    // The capture is set up before the callback is attached, so the first device block already
    // finds a buffer, a capacity and a slot. The device's actual rate is used, which mixSlot later
    // needs to play the take at the right speed.
    if (! beginCapture(slot, device->getCurrentSampleRate(), startSeconds, songLengthSeconds))
    {
        deviceManager.closeAudioDevice();
        return false;
    }

    deviceManager.addAudioCallback(this);
    return true;
}

bool VocalBank::startCapture(int slot, double deviceSampleRate, double startSeconds, double songLengthSeconds)
{
    commitTake();
    return beginCapture(slot, deviceSampleRate, startSeconds, songLengthSeconds);
}

bool VocalBank::beginCapture(int slot, double deviceSampleRate, double startSeconds, double songLengthSeconds)
{
    if (! isAddedSlot(slot) || ! std::isfinite(deviceSampleRate) || deviceSampleRate <= 0.0)
        return false;

    // The buffer is built before the lock is taken, as a long song can need a large allocation.
    const int capacity = captureCapacity(deviceSampleRate, startSeconds, songLengthSeconds);
    juce::AudioBuffer<float> capture(1, capacity);
    capture.clear();

    {
        const juce::ScopedLock scopedLock(lock);
        std::swap(recording, capture);
        recordedSamples = 0;
        recordCapacity = capacity;
        inputSampleRate = deviceSampleRate;

        Slot& armed = slots[static_cast<size_t>(slot)];
        armed.sampleRate = deviceSampleRate;
        armed.startSeconds = startSeconds;
        // The slot's earlier take is not heard from here on, though its samples stay in the slot
        // until another take is swapped in.
        armed.hasTake = false;
    }

    captureFilled.store(false);
    // This store comes last because it hands the buffer to the callback: whoever reads the slot
    // number also sees the capacity, the zeroed counter and the new buffer. Publishing it earlier
    // would let samples go into a half-prepared capture.
    recordingSlot.store(slot);
    return true;
}

// Also works as a plain clean-up: with no recording running it detaches the callback, closes the
// device and frees whatever buffer is left in recording, without touching a slot's take.
void VocalBank::commitTake()
{
    // Once the callback is detached the device manager guarantees it is not running, so the
    // capture buffer is the message thread's again.
    deviceManager.removeAudioCallback(this);
    deviceManager.closeAudioDevice();

    // The exchange gives -1 when nothing was recording or when finishFullCapture has already
    // delivered the take, so a take is not handed over twice.
    const int slot = recordingSlot.exchange(-1);
    captureFilled.store(false);
    const int captured = slot >= 0 ? std::clamp(std::min(recordedSamples, recordCapacity), 0, recording.getNumSamples())
                                   : 0;

    // Buffers are built and freed outside the lock so the audio thread is kept waiting only
    // for the swaps.
    juce::AudioBuffer<float> take;

    if (captured > 0 && slot < maxSlots)
    {
        // The take is cut to the samples that really arrived: 3 s recorded into a buffer for 170 s
        // keeps only the 3 s.
        take.setSize(1, captured);
        take.copyFrom(0, 0, recording, 0, 0, captured);
    }

    juce::AudioBuffer<float> finishedCapture;

    {
        const juce::ScopedLock scopedLock(lock);

        // When no sample arrived, the slot keeps the hasTake value that beginCapture cleared and
        // so stays silent.
        if (take.getNumSamples() > 0)
        {
            Slot& recorded = slots[static_cast<size_t>(slot)];
            std::swap(recorded.take, take);
            recorded.hasTake = true;
        }

        // This takes out either the capture buffer just copied or the older take that
        // finishFullCapture left there; it is freed when the function returns.
        std::swap(recording, finishedCapture);
        recordedSamples = 0;
        recordCapacity = 0;
    }
}

void VocalBank::audioDeviceIOCallbackWithContext(const float* const* input, int numInputChannels,
                                                 float* const* output, int numOutputChannels, int numSamples,
                                                 const juce::AudioIODeviceCallbackContext&)
{
    if (numSamples <= 0)
        return;

    // The outputs are silenced before any early return, since a device plays whatever its output
    // buffers hold.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (output != nullptr && output[channel] != nullptr)
            juce::FloatVectorOperations::clear(output[channel], numSamples);

    if (numInputChannels <= 0 || input == nullptr || input[0] == nullptr)
        return;

    // Pairs with the store in beginCapture, so the buffer and counters read below belong to this
    // recording.
    const int slot = recordingSlot.load(std::memory_order_acquire);

    if (slot < 0)
        return;

    // Only the free space is filled: with 100 samples left, a block of 256 gives its first 100 and
    // the rest is dropped.
    const int toCopy = std::min(recordCapacity - recordedSamples, numSamples);

    if (toCopy > 0)
    {
        recording.copyFrom(0, recordedSamples, input[0], toCopy);
        recordedSamples += toCopy;
    }

    // If the lock was busy last time, the next block copies nothing and arrives here again, which
    // is how the handover is retried.
    if (recordedSamples >= recordCapacity)
        finishFullCapture(slot);
}

void VocalBank::finishFullCapture(int slot)
{
    // The capture thread must not wait for the message or audio thread. When the lock is
    // busy the full buffer simply waits for the next device block (or for commitTake).
    const juce::ScopedTryLock tryLock(lock);

    // The slot is compared again under the lock, so a recording that has ended or moved to another
    // slot since the callback read it is left alone.
    if (! tryLock.isLocked() || recordingSlot.load() != slot || slot >= maxSlots)
        return;

    // The capture buffer holds exactly recordCapacity samples, so it becomes the take as it
    // is; the previous take's memory waits in `recording` until the message thread frees it.
    Slot& recorded = slots[static_cast<size_t>(slot)];
    std::swap(recorded.take, recording);
    recorded.hasTake = true;
    recordedSamples = 0;
    recordCapacity = 0;
    captureFilled.store(true);
    // Cleared last, so whoever sees that no recording runs also finds captureFilled set and the
    // take in its slot.
    recordingSlot.store(-1);
}

void VocalBank::mixInto(juce::AudioBuffer<float>& out, const SoloState& solo, FxProcessor* rack, double startBeat,
                        Tempo tempo, double sampleRate)
{
    const int count = std::min(slotCount.load(), maxSlots);

    // Written as negated comparisons so that a NaN tempo or rate also mixes nothing, and mixSlot
    // can divide by the rate.
    if (! (tempo.bpm() > 0.0) || ! (sampleRate > 0.0) || count <= 0)
        return;

    const juce::ScopedTryLock tryLock(lock);

    if (! tryLock.isLocked())
        return;

    // Limited by the scratch's channels as well, so any further output channels are left as they
    // were.
    const int numChannels = std::min(out.getNumChannels(), mixScratch.getNumChannels());

    if (numChannels <= 0 || mixScratch.getNumSamples() <= 0)
        return;

    const bool soloActive = anySoloActive(solo);
    const double blockStartSeconds = tempo.secondsAtBeat(startBeat);

    for (int slotIndex = 0; slotIndex < count; ++slotIndex)
    {
        if (isAudible(slotIndex, solo, soloActive))
            mixSlot(slotIndex, out, numChannels, rack, blockStartSeconds, sampleRate);
    }
}

// Reads the slot's buffer, so the caller must hold the lock, as mixInto and visitAudibleTakes do.
// A mute wins over a solo: a muted slot stays silent even when it is soloed.
bool VocalBank::isAudible(int slotIndex, const SoloState& solo, bool soloActive) const
{
    const Slot& slot = slots[static_cast<size_t>(slotIndex)];
    if (! hasPlayableTake(slot.take, slot.hasTake.load()) || slot.muted.load())
        return false;
    return ! soloActive || solo.vocals[static_cast<size_t>(slotIndex)];
}

void VocalBank::visitAudibleTakes(const SoloState& solo, const TakeVisitor& visit) const
{
    const int count = std::min(slotCount.load(), maxSlots);
    const bool soloActive = anySoloActive(solo);
    // Unlike mixInto this waits for the lock. It is held through all the visits, during which
    // mixInto skips its blocks, so a visitor should be brief.
    const juce::ScopedLock hold(lock);

    for (int slotIndex = 0; slotIndex < count; ++slotIndex)
    {
        if (! isAudible(slotIndex, solo, soloActive))
            continue;
        const Slot& slot = slots[static_cast<size_t>(slotIndex)];
        visit(slotIndex, slot.startSeconds, slot.sampleRate, slot.take);
    }
}

// Does not look at hasTake or the mute, so the visitor may be given an empty buffer and must check
// its size.
void VocalBank::visitTake(int slot, const TakeVisitor& visit) const
{
    if (! isAddedSlot(slot))
        return;
    const juce::ScopedLock hold(lock);
    const Slot& visited = slots[static_cast<size_t>(slot)];
    visit(slot, visited.startSeconds, visited.sampleRate, visited.take);
}

void VocalBank::clearSlot(int slot)
{
    if (! isAddedSlot(slot))
        return;
    // Without this the running recording would later put its take into the slot just emptied.
    if (recordingSlot.load() == slot)
        commitTake();

    juce::AudioBuffer<float> previousTake;
    {
        const juce::ScopedLock scopedLock(lock);
        Slot& cleared = slots[static_cast<size_t>(slot)];
        // The mute and the name are kept; only the take and its placement go.
        std::swap(cleared.take, previousTake);
        cleared.hasTake = false;
        cleared.startSeconds = 0.0;
    }
}

// Resamples one take into the scratch, runs the rack over it and adds the result to the output. It
// expects mixInto to hold the lock and to have checked that the take, the scratch and the rate can
// be used.
void VocalBank::mixSlot(int slotIndex, juce::AudioBuffer<float>& out, int numChannels, FxProcessor* rack,
                        double blockStartSeconds, double sampleRate)
{
    const Slot& slot = slots[static_cast<size_t>(slotIndex)];
    const float* take = slot.take.getReadPointer(0);
    const double lastReadableIndex = static_cast<double>(slot.take.getNumSamples() - 1);
    const double takeSamplesPerOutputSample = slot.sampleRate / sampleRate;
    const int chunkCapacity = mixScratch.getNumSamples();

    // A block longer than the prepared scratch is mixed in scratch-sized pieces rather than
    // growing the scratch here on the audio thread.
    for (int offset = 0; offset < out.getNumSamples(); offset += chunkCapacity)
    {
        const int length = std::min(chunkCapacity, out.getNumSamples() - offset);
        // This buffer only refers to mixScratch's memory, so creating it for each piece copies no
        // samples.
        juce::AudioBuffer<float> scratch(mixScratch.getArrayOfWritePointers(), numChannels, length);
        scratch.clear();

        // With a block at 12 s and a 44.1 kHz take placed at 10 s, reading starts at index 88200;
        // for a 48 kHz output it then moves 0.91875 take samples per output sample. A block before
        // the take's start gives a negative index, which is skipped below.
        const double firstSourceIndex = (blockStartSeconds + offset / sampleRate - slot.startSeconds) * slot.sampleRate;
        float* destination = nullptr;

        for (int sample = 0; sample < length; ++sample)
        {
            const double sourceIndex = firstSourceIndex + sample * takeSamplesPerOutputSample;

            // The index must stay below the last sample because the interpolation also reads index
            // + 1.
            if (! (sourceIndex >= 0.0 && sourceIndex < lastReadableIndex))
                continue;

            // The write pointer is fetched only once there is something to write, because asking
            // for it drops the buffer's cleared mark. A piece the take does not reach thus stays
            // marked as silent.
            if (destination == nullptr)
                destination = scratch.getWritePointer(0);

            const auto index = static_cast<int>(sourceIndex);
            const auto fraction = static_cast<float>(sourceIndex - index);
            destination[sample] = take[index] * (1.0f - fraction) + take[index + 1] * fraction;
        }

        if (destination != nullptr)
            for (int channel = 1; channel < numChannels; ++channel)
                scratch.copyFrom(channel, 0, scratch, 0, 0, length);

        // The rack runs even when the take is silent here, so its effect tails ring out.
        if (rack != nullptr)
            rack->process(firstEffectTrack + slotIndex, -1, scratch);

        for (int channel = 0; channel < numChannels; ++channel)
            out.addFrom(channel, offset, scratch, channel, 0, length);
    }
}

// Works in two locked steps: the first learns the length, the second copies the samples into a
// buffer of that length.
juce::String VocalBank::saveTakeWav(int slot, const juce::File& file)
{
    if (! isAddedSlot(slot))
        return {};

    int takeLength = 0;

    {
        const juce::ScopedLock scopedLock(lock);
        const Slot& saved = slots[static_cast<size_t>(slot)];

        if (! hasPlayableTake(saved.take, saved.hasTake.load()))
            return {};

        takeLength = saved.take.getNumSamples();
    }

    // The copy is allocated without the lock and filled under it, so the file is written
    // while the audio thread mixes freely.
    juce::AudioBuffer<float> copy(1, takeLength);
    double takeSampleRate = defaultSampleRate;

    {
        const juce::ScopedLock scopedLock(lock);
        const Slot& saved = slots[static_cast<size_t>(slot)];

        // The take may have been replaced while the lock was free, for example by a capture that
        // just filled up. A different length would not fit the copy, so nothing is written.
        if (! hasPlayableTake(saved.take, saved.hasTake.load()) || saved.take.getNumSamples() != takeLength)
            return {};

        copy.copyFrom(0, 0, saved.take, 0, 0, takeLength);
        takeSampleRate = saved.sampleRate;
    }

    if (! writeTakeWavFile(copy, takeSampleRate, file) || ! file.existsAsFile())
        return {};

    return file.getFullPathName();
}

bool VocalBank::loadTakeWav(int slot, const juce::File& file, double startSeconds)
{
    if (! isAddedSlot(slot))
        return false;

    // The file is decoded before the lock is taken, and a failed read returns with the slot's
    // present take untouched.
    juce::AudioBuffer<float> take;
    double takeSampleRate = defaultSampleRate;

    if (! readTakeWavFile(file, take, takeSampleRate))
        return false;

    {
        const juce::ScopedLock scopedLock(lock);
        Slot& loaded = slots[static_cast<size_t>(slot)];
        std::swap(loaded.take, take);
        loaded.sampleRate = takeSampleRate;
        loaded.startSeconds = startSeconds;
        loaded.hasTake = true;
    }

    return true;
}

// The recording is ended first, so that it cannot deliver its take into a slot that is added again
// later. Names and mutes stay behind here, but addSlot resets both before a slot is used again.
void VocalBank::removeAllSlots()
{
    commitTake();

    // Collects the old takes so that all of them are freed after the lock is released.
    std::array<juce::AudioBuffer<float>, maxSlots> previousTakes;

    {
        const juce::ScopedLock scopedLock(lock);

        for (size_t index = 0; index < slots.size(); ++index)
        {
            std::swap(slots[index].take, previousTakes[index]);
            slots[index].hasTake = false;
            slots[index].startSeconds = 0.0;
        }

        slotCount.store(0);
    }
}

juce::String VocalBank::getSlotName(int slot) const
{
    // Checked against the maximum rather than the slot count, so a slot that is not added still
    // gives its stored name.
    if (slot < 0 || slot >= maxSlots)
        return {};

    const juce::ScopedLock scopedLock(lock);
    return slots[static_cast<size_t>(slot)].name;
}

bool VocalBank::slotHasTake(int slot) const
{
    // Needs no lock, as it reads only atomic values and not the take itself.
    return isAddedSlot(slot) && slots[static_cast<size_t>(slot)].hasTake.load();
}

double VocalBank::getSlotStartSeconds(int slot) const
{
    if (! isAddedSlot(slot))
        return 0.0;
    const juce::ScopedLock scopedLock(lock);
    return slots[static_cast<size_t>(slot)].startSeconds;
}

void VocalBank::setSlotStartSeconds(int slot, double startSeconds)
{
    // Refused while any slot records, so the start time that beginCapture stored for the new take
    // cannot be shifted under it.
    if (! isAddedSlot(slot) || recordingSlot.load() >= 0 || ! std::isfinite(startSeconds))
        return;
    const juce::ScopedLock scopedLock(lock);
    slots[static_cast<size_t>(slot)].startSeconds = startSeconds;
}

bool VocalBank::isSlotMuted(int slot) const
{
    return isAddedSlot(slot) && slots[static_cast<size_t>(slot)].muted.load();
}

void VocalBank::setSlotMuted(int slot, bool shouldBeMuted)
{
    // Accepts slots that are not added yet, but addSlot clears the mute, so it has to be set after
    // the slot is added.
    if (slot >= 0 && slot < maxSlots)
        slots[static_cast<size_t>(slot)].muted.store(shouldBeMuted);
}
