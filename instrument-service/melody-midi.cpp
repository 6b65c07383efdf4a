/*
 * Reads a MIDI file into one time-ordered sequence, then deals it out in blocks at sample offsets.
 * The cursor keeps a reference to that sequence and moves only forwards, so the sequence must
 * outlive it unchanged and blocks must be asked for in rising order.
 */
#include "instrument-service/melody-midi.h"

#include "common/regular-file.h"
#include "common/rounding.h"

namespace
{
// Far more than the notes of the longest part; the input is read whole into memory.
constexpr juce::int64 kLargestMelodyMidiBytes = 16 * 1024 * 1024;

bool reachesTheInstrument(const juce::MidiMessage& message)
{
    return message.isNoteOnOrOff() || message.isController() || message.isPitchWheel();
}
} // namespace

bool readMelodyMidi(const juce::File& file, juce::MidiMessageSequence& melody)
{
    // Emptied before anything can fail, so a failed read leaves no notes of an earlier one.
    melody.clear();
    // Only a regular file within the cap: a pipe or a device such as /dev/zero never ends.
    const auto bytes = regularfile::readBytes(file, kLargestMelodyMidiBytes);
    if (!bytes)
        return false;
    juce::MemoryInputStream stream(*bytes, false);

    juce::MidiFile midiFile;
    if (!midiFile.readFrom(stream))
        return false;

    midiFile.convertTimestampTicksToSeconds();
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        melody.addSequence(*midiFile.getTrack(track), 0.0);
    // takeBlock stops at the first event beyond its block, so the merged tracks must be in time
    // order.
    melody.sort();
    melody.updateMatchedPairs();
    return true;
}

MelodyCursor::MelodyCursor(const juce::MidiMessageSequence& melodyToPlay, double rate)
    : melody(melodyToPlay), sampleRate(rate)
{
}

void MelodyCursor::takeBlock(juce::int64 blockStart, int blockLength, juce::MidiBuffer& block)
{
    const juce::int64 blockEnd = blockStart + blockLength;
    while (nextEvent < melody.getNumEvents())
    {
        const auto& message = melody.getEventPointer(nextEvent)->message;
        // At 48000 Hz an event at 0.02 s falls on sample 960, which is offset 448 in the block
        // that starts at 512.
        const double time = rounding::halfEven(message.getTimeStamp() * sampleRate);
        // The event is left for a later block. Comparing as doubles comes before the cast, so a
        // huge time is never converted.
        if (!(time < static_cast<double>(blockEnd)))
            break;

        // Moves on before the filter, or a dropped event would hold the loop for ever.
        ++nextEvent;
        if (!reachesTheInstrument(message))
            continue;

        auto onChannelOne = message;
        onChannelOne.setChannel(1);
        const auto offset = juce::jmax<juce::int64>(0, static_cast<juce::int64>(time) - blockStart);
        block.addEvent(onChannelOne, static_cast<int>(offset));
    }
}
