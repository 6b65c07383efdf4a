#include "neural/transcription-midi.h"

#include "common/text-decoding.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace transcriptionmidi
{
namespace
{
constexpr int kEventsBetweenChecks = 4096;
constexpr double kDefaultSecondsPerQuarter = 0.5;
constexpr int kMostHeaderSearchWords = 8;

struct Chunk
{
    const juce::uint8* data = nullptr;
    int size = 0;
};

struct Layout
{
    int timeFormat = 0;
    std::vector<Chunk> tracks;
};

/** Reads a big-endian number of `count` bytes; false past the end. */
bool readNumber(const juce::uint8*& data, size_t& left, int count, juce::uint32& value)
{
    if (left < (size_t) count)
        return false;
    value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | data[i];
    data += count;
    left -= (size_t) count;
    return true;
}

bool isTag(juce::uint32 word, const char* tag)
{
    return word == (juce::uint32) juce::ByteOrder::bigEndianInt(tag);
}

/** The header and the track chunks, as the framework's reader finds them. */
bool splitFile(const juce::MemoryBlock& bytes, Layout& layout)
{
    const auto* data = static_cast<const juce::uint8*>(bytes.getData());
    size_t left = bytes.getSize();
    juce::uint32 word = 0;
    if (! readNumber(data, left, 4, word))
        return false;
    // A RIFF-wrapped file holds its header a few words in.
    for (int searched = 0; ! isTag(word, "MThd"); ++searched)
        if (searched >= kMostHeaderSearchWords || ! readNumber(data, left, 4, word))
            return false;

    juce::uint32 headerLength = 0, format = 0, trackCount = 0, timeFormat = 0;
    if (! readNumber(data, left, 4, headerLength) || headerLength < 6 || headerLength > left
        || ! readNumber(data, left, 2, format) || ! readNumber(data, left, 2, trackCount)
        || ! readNumber(data, left, 2, timeFormat) || format > 2 || (format == 0 && trackCount != 1))
        return false;
    data += headerLength - 6;
    left -= headerLength - 6;
    layout.timeFormat = (int) (juce::int16) timeFormat;

    for (juce::uint32 chunk = 0; chunk < trackCount; ++chunk)
    {
        juce::uint32 type = 0, size = 0;
        if (! readNumber(data, left, 4, type) || ! readNumber(data, left, 4, size) || size > left)
            return false;
        if (isTag(type, "MTrk"))
            layout.tracks.push_back({ data, (int) size });
        data += size;
        left -= size;
    }
    return true;
}

/** Seconds from ticks along the file's tempo changes, for ticks that only grow. */
class TempoMap
{
public:
    TempoMap(int timeFormat, std::vector<std::pair<double, double>> changes) // (tick, seconds per quarter)
    {
        if (timeFormat < 0)
        {
            secondsPerFrameTick = 1.0 / (double) (-(timeFormat >> 8) * (timeFormat & 0xff));
            return;
        }
        const double tickLength = 1.0 / (double) (timeFormat & 0x7fff);
        std::stable_sort(changes.begin(), changes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        segments.push_back({ 0.0, 0.0, kDefaultSecondsPerQuarter * tickLength });
        for (const auto& [tick, secondsPerQuarter] : changes)
        {
            auto& last = segments.back();
            if (tick <= last.tick)
                last.secondsPerTick = secondsPerQuarter * tickLength; // the last at one time wins
            else
                segments.push_back({ tick, last.seconds + (tick - last.tick) * last.secondsPerTick,
                                     secondsPerQuarter * tickLength });
        }
    }

    void rewind() { segment = 0; }

    double seconds(double tick)
    {
        if (segments.empty())
            return tick * secondsPerFrameTick;
        while (segment + 1 < segments.size() && segments[segment + 1].tick <= tick)
            ++segment;
        const auto& at = segments[segment];
        return at.seconds + (tick - at.tick) * at.secondsPerTick;
    }

private:
    struct Segment
    {
        double tick;
        double seconds;
        double secondsPerTick;
    };
    std::vector<Segment> segments;
    size_t segment = 0;
    double secondsPerFrameTick = 0.0;
};

/** Walks one track's events in file order; visit(message) returns false to stop the walk. */
template <typename Visit>
bool walkTrack(const Chunk& chunk, Visit&& visit)
{
    const juce::uint8* data = chunk.data;
    int size = chunk.size;
    double time = 0.0;
    juce::uint8 lastStatus = 0;
    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue(data, size);
        if (! delay.isValid())
            break;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        time += delay.value;
        if (size <= 0)
            break;
        int used = 0;
        const juce::MidiMessage message(data, size, used, lastStatus, time);
        if (used <= 0)
            break;
        data += used;
        size -= used;
        if ((message.getRawData()[0] & 0xf0) != 0xf0)
            lastStatus = message.getRawData()[0];
        if (! visit(message))
            return false;
    }
    return true;
}

/** Counts events, and every so often asks the clock and the caller whether to go on. */
class Budget
{
public:
    Budget(const ReadLimits& readLimits, const std::function<bool()>& stop)
        : limits(readLimits), shouldStop(stop), startMs(juce::Time::getMillisecondCounterHiRes())
    {
    }

    bool spendEvent()
    {
        if (++events > limits.mostEvents)
            return fail(Problem::tooLarge);
        if (events % kEventsBetweenChecks != 0)
            return true;
        if (shouldStop && shouldStop())
            return fail(Problem::stopped);
        if (juce::Time::getMillisecondCounterHiRes() - startMs > limits.longestMs)
            return fail(Problem::tooSlow);
        return true;
    }

    bool spendNote() { return ++notes <= limits.mostNotes || fail(Problem::tooLarge); }

    void startPass() { events = 0; }
    Problem problem = Problem::none;

private:
    bool fail(Problem why)
    {
        problem = why;
        return false;
    }

    const ReadLimits& limits;
    const std::function<bool()>& shouldStop;
    const double startMs;
    juce::int64 events = 0;
    int notes = 0;
};

/** A note event whose key or velocity byte has its top bit set is damaged: the byte is no
    MIDI data byte, and the key would lie beyond the 128 of its channel. */
bool hasDataBytes(const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return message.getRawDataSize() >= 3 && raw[1] < 0x80 && raw[2] < 0x80;
}

/** One track's notes: each key holds at most one sounding note, found by its index. */
class NotePairing
{
public:
    explicit NotePairing(Track& into) : track(into) { sounding.fill(-1); }

    void end(const juce::MidiMessage& message, double seconds)
    {
        auto& index = sounding[key(message)];
        if (index < 0)
            return;
        track.notes[(size_t) index].endSeconds = seconds;
        ended[(size_t) index] = true;
        index = -1;
    }

    void start(const juce::MidiMessage& message, double seconds)
    {
        end(message, seconds); // a key struck again ends its sounding note
        sounding[key(message)] = (int) track.notes.size();
        track.notes.push_back({ seconds, seconds, message.getNoteNumber(), (int) message.getVelocity() });
        ended.push_back(false);
    }

    /** Drops the notes that never ended. */
    void finish()
    {
        size_t kept = 0;
        for (size_t i = 0; i < track.notes.size(); ++i)
            if (ended[i])
                track.notes[kept++] = track.notes[i];
        track.notes.resize(kept);
    }

private:
    static size_t key(const juce::MidiMessage& message)
    {
        return (size_t) (message.getChannel() - 1) * 128 + (size_t) message.getNoteNumber();
    }

    Track& track;
    std::array<int, 16 * 128> sounding {};
    std::vector<bool> ended;
};
} // namespace

Reading read(const juce::MemoryBlock& bytes, const ReadLimits& limits, const std::function<bool()>& shouldStop)
{
    Reading reading;
    Layout layout;
    if (! splitFile(bytes, layout) || layout.timeFormat == 0
        || (layout.timeFormat < 0 && (-(layout.timeFormat >> 8) * (layout.timeFormat & 0xff)) <= 0))
    {
        reading.problem = Problem::unreadable;
        return reading;
    }
    Budget budget(limits, shouldStop);
    const auto failed = [&reading, &budget] {
        reading.problem = budget.problem;
        reading.tracks.clear();
        return reading;
    };

    // First pass: every tempo change of the file, which the times of all tracks follow.
    std::vector<std::pair<double, double>> tempoChanges;
    for (const auto& chunk : layout.tracks)
    {
        bool firstOfTrack = true;
        const bool walked = walkTrack(chunk, [&](const juce::MidiMessage& message) {
            if (! budget.spendEvent())
                return false;
            if (! message.isTempoMetaEvent())
                return true;
            const double secondsPerQuarter = message.getTempoSecondsPerQuarterNote();
            tempoChanges.emplace_back(message.getTimeStamp(), secondsPerQuarter);
            if (firstOfTrack)
                reading.tempoSecondsPerQuarter = secondsPerQuarter;
            firstOfTrack = false;
            return true;
        });
        if (! walked)
            return failed();
    }
    TempoMap tempo(layout.timeFormat, std::move(tempoChanges));

    // Second pass: the notes. At one tick, note-offs come before note-ons, so a note-off
    // at the tick a key is struck again ends the note before, never the new one.
    budget.startPass();
    for (const auto& chunk : layout.tracks)
    {
        auto& track = reading.tracks.emplace_back();
        NotePairing pairing(track);
        tempo.rewind();
        std::vector<juce::MidiMessage> startsAtTick;
        double tick = -1.0;
        const auto startWaiting = [&] {
            for (const auto& start : startsAtTick)
                pairing.start(start, tempo.seconds(start.getTimeStamp()));
            startsAtTick.clear();
        };
        const bool walked = walkTrack(chunk, [&](const juce::MidiMessage& message) {
            if (! budget.spendEvent())
                return false;
            if (message.getTimeStamp() != tick)
            {
                startWaiting();
                tick = message.getTimeStamp();
            }
            if (message.isTrackNameEvent())
                // Not through the framework's text: that takes any bytes for UTF-8.
                track.name = textdecoding::decode(message.getMetaEventData(), (size_t) message.getMetaEventLength());
            else if ((message.isNoteOn() || message.isNoteOff()) && ! hasDataBytes(message))
                return true;
            else if (message.isNoteOn())
            {
                if (! budget.spendNote())
                    return false;
                startsAtTick.push_back(message);
            }
            else if (message.isNoteOff())
                pairing.end(message, tempo.seconds(tick));
            return true;
        });
        if (! walked)
            return failed();
        startWaiting();
        pairing.finish();
    }
    return reading;
}
} // namespace transcriptionmidi
