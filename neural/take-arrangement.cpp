#include "neural/take-arrangement.h"

#include "common/json-values.h"
#include "common/rounding.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kDefaultBpm = 120;
constexpr int kSlowestBpm = 40;
constexpr int kFastestBpm = 240;
constexpr double kDefaultSeconds = 180.0;
constexpr double kShortestSeconds = 0.1;
constexpr double kLongestSeconds = 900.0;
// Some samples at any rate, far less than any note.
constexpr double kBarLineToleranceSeconds = 0.001;
constexpr int kMostPartsPerTrack = 8;
constexpr int kDrumChannel = 10;
constexpr int kPitchedChannel = 1;
constexpr int kLastDrumTrack = 3;
constexpr float kPartGain = 0.8f;
constexpr float kPartDensity = 0.55f;
// A request's seed runs to 2147483646; the window shows it as the take's project number.
constexpr juce::int64 kLargestSeed = 2147483646;

juce::String textOr(const juce::var& value, const juce::String& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

double takeBpm(const juce::var& transcription, const juce::var& render)
{
    const auto& stated = transcription["bpm"];
    if (jsonvalues::isNumber(stated))
        return jsonvalues::toDouble(stated, kDefaultBpm);
    return jsonvalues::toDouble(render["requested_bpm"], kDefaultBpm);
}

/** Ticks of a time in seconds at the tempo; halves round away from zero. */
int ticksOf(double seconds, int bpm)
{
    return rounding::toIntHalfAwayFromZero(seconds * bpm * kTicksPerQuarter / 60.0);
}

/** Appends the entry's accepted notes to the part: finite times, a start inside the take
    and before the end; a note running past the take is cut at its end. */
void addAcceptedNotes(const juce::var& notes, int track, int bpm, double seconds, PatternPart& part)
{
    const auto* list = notes.getArray();
    if (list == nullptr)
        return;
    for (const auto& note : *list)
    {
        const double start = jsonvalues::toDouble(note["start"], -1.0);
        const double end = jsonvalues::toDouble(note["end"], -1.0);
        if (start < 0.0 || end <= start || start >= seconds)
            continue;
        NoteEvent event;
        event.start = ticksOf(start, bpm);
        event.dur = std::max(1, ticksOf(std::min(end, seconds) - start, bpm));
        event.pitch = std::clamp(jsonvalues::toInt(note["pitch"], 60), 0, 127);
        event.vel = std::clamp(jsonvalues::toInt(note["velocity"], 90), 1, 127);
        event.ch = track <= kLastDrumTrack ? kDrumChannel : kPitchedChannel;
        event.slide = -1.0f;
        event.gain = 1.0f;
        part.notes.push_back(event);
    }
}
} // namespace

Arrangement arrangementFromNeuralTake(const juce::var& takeRecord)
{
    const auto& render = takeRecord["render"];
    const auto& request = takeRecord["request"];
    const auto& transcription = takeRecord["transcription"];

    Arrangement song;
    song.bpm = rounding::clampToInt(takeBpm(transcription, render), kSlowestBpm, kFastestBpm, kDefaultBpm);
    const double seconds = std::clamp(jsonvalues::toDouble(takeRecord["seconds"], kDefaultSeconds), kShortestSeconds,
                                      kLongestSeconds);
    // A take of whole bars holds whole samples, so it runs a fraction of a sample past its last
    // bar line; that is no bar of its own.
    song.bars = std::max(1, static_cast<int>(std::ceil((seconds - kBarLineToleranceSeconds) * song.bpm / 240.0)));
    song.fullSong = true;
    song.kitId = "neural-audio";
    song.family = textOr(request["family"], "trap");
    song.aiAssisted = true;
    song.styleSummary = "Audio with estimated MIDI";
    song.progressionName = "Transcribed audio";
    song.seed = static_cast<int>(std::clamp<juce::int64>(jsonvalues::toInt64(request["seed"], 1), 0, kLargestSeed));
    song.soundSummary = "Estimated melodies";
    labelTracks(song);

    const auto* entries = transcription["tracks"].getArray();
    if (jsonvalues::toBool(transcription["success"]).value_or(false) && entries != nullptr)
    {
        for (const auto& entry : *entries)
        {
            const int track = jsonvalues::toInt(entry["track"], -1);
            if (track < 0 || track >= kTrackCount)
                continue;

            PatternPart part;
            part.instId = textOr(entry["source"], "transcribed");
            part.name = textOr(entry["name"], "Estimated notes");
            part.role = textOr(entry["role"], "lead");
            part.gain = kPartGain;
            part.density = kPartDensity;
            part.registerShift = 0;
            part.colour = trackColour(track);
            addAcceptedNotes(entry["notes"], track, song.bpm, seconds, part);

            auto& trackNotes = song.tracks[static_cast<size_t>(track)].notes;
            trackNotes.insert(trackNotes.end(), part.notes.begin(), part.notes.end());

            const bool sourceGiven = entry["source"].isString() && entry["source"].toString().isNotEmpty();
            if (part.notes.empty() && ! sourceGiven)
                continue;
            auto& parts = song.trackParts[static_cast<size_t>(track)];
            if (static_cast<int>(parts.size()) < kMostPartsPerTrack)
                parts.push_back(std::move(part));
        }
    }
    song.melodicParts = song.trackParts[static_cast<size_t>(trackIndex(TrackId::Melody))];
    return song;
}
