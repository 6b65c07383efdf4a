/*
 * Answers lookups of track labels, colours and scales by index, and fills an Arrangement with
 * parts and notes. The lookups fall back to a fixed value when the index lies outside their table.
 * Each added note is stored twice, in its part and in a track's list, and the two copies are
 * independent afterwards. labelTracks has to run before addNote, which finds the track list by id
 * while fresh tracks all carry the Kick id. addPart has to run before addNote too, since a note
 * names its part by index.
 */
#include "song/arrangement.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{
struct TrackRow
{
    const char* label;
    uint32_t colour;
};

// Rows stand in TrackId order, because the index is the track's number.
constexpr std::array<TrackRow, kTrackCount> kTrackTable { {
    { "KICK", 0xFFFF4D1C },
    { "SNARE", 0xFFF5C542 },
    { "HATS", 0xFF7DD3C0 },
    { "PERC", 0xFFC084FC },
    { "808s", 0xFFFF8A3D },
    { "BASS", 0xFF60A5FA },
    { "MELODY", 0xFFFB7185 },
    { "FX SAMPLES", 0xFFA7B4FF },
} };

constexpr uint32_t kMixColour = 0xFFF2EDE6;
constexpr uint32_t kBeyondMixColour = 0xFFFFFFFF;

// Steps are semitones above the root. Only the first count entries are meaningful: the pentatonic
// row has five and fills the rest with zeros.
constexpr std::array<ModeInfo, 8> kModes { {
    { "Major", { 0, 2, 4, 5, 7, 9, 11 }, 7 },
    { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 }, 7 },
    { "Dorian", { 0, 2, 3, 5, 7, 9, 10 }, 7 },
    { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 }, 7 },
    { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 }, 7 },
    { "Minor Pentatonic", { 0, 3, 5, 7, 10, 0, 0 }, 5 },
    { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 }, 7 },
    { "Lydian", { 0, 2, 4, 6, 7, 9, 11 }, 7 },
} };

constexpr ModeInfo kFallbackMode { "Minor", { 0, 2, 3, 5, 7, 8, 10 }, 7 };

juce::String textOrEmpty(const char* text)
{
    return text != nullptr ? juce::String(juce::CharPointer_UTF8(text)) : juce::String();
}
} // namespace

const char* trackLabel(int index)
{
    if (index >= 0 && index < kTrackCount)
        return kTrackTable[static_cast<size_t>(index)].label;
    return index == kMixStemIndex ? "MIX" : "";
}

uint32_t trackColour(int index)
{
    if (index >= 0 && index < kTrackCount)
        return kTrackTable[static_cast<size_t>(index)].colour;
    return index == kMixStemIndex ? kMixColour : kBeyondMixColour;
}

const ModeInfo& modeInfo(int scaleIndex)
{
    if (scaleIndex >= 0 && scaleIndex < static_cast<int>(kModes.size()))
        return kModes[static_cast<size_t>(scaleIndex)];
    return kFallbackMode;
}

// Dorian and the pentatonic row count as minor, Mixolydian doesn't; an index outside the table
// counts as minor through the fallback's steps.
bool modeIsMinor(int scaleIndex)
{
    constexpr int kMinorThird = 3;
    const auto& mode = modeInfo(scaleIndex);
    for (int step = 0; step < mode.count; ++step)
        if (mode.steps[static_cast<size_t>(step)] == kMinorThird)
            return true;
    return false;
}

void addPart(Arrangement& song, TrackId track, const char* name, const char* role, float gain)
{
    PatternPart part;
    part.instId = textOrEmpty(name);
    part.name = part.instId;
    part.role = textOrEmpty(role);
    part.gain = gain;
    song.parts(track).push_back(std::move(part));
}

void addNote(Arrangement& song, TrackId track, int part, int start, int dur, int pitch, int vel, float slide)
{
    // With the defaults of 8 bars at 960 ticks a quarter the end is 30720, so a note at 30600 with
    // dur 240 is cut to 120.
    const int end = song.endTick();
    if (start >= end)
        return;

    auto& owner = song.parts(track)[static_cast<size_t>(part)];

    NoteEvent note;
    note.start = start;
    note.dur = std::min(dur, end - start);
    note.pitch = pitch;
    note.vel = vel;
    note.ch = part + 1;
    note.slide = slide;
    // Patch and gain are copied now; changing the part later does not reach notes already added.
    note.patchId = owner.instId;
    note.gain = owner.gain;

    owner.notes.push_back(note);

    // The note list of the track whose id matches; the last track takes anything else.
    TrackPattern* target = &song.tracks[kTrackCount - 1];
    for (int i = 0; i < kTrackCount - 1; ++i)
    {
        if (song.tracks[static_cast<size_t>(i)].id == track)
        {
            target = &song.tracks[static_cast<size_t>(i)];
            break;
        }
    }
    target->notes.push_back(std::move(note));
}

void noteStartOrder(std::vector<NoteEvent>& notes)
{
    const auto earlier = [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; };
    // Most lists are written in order, or joined from a few lists that are: merging those
    // ordered runs, each run's notes before the next run's at the same start, gives the
    // stable sort's order with far fewer moves. Many runs are sorted as a whole.
    constexpr size_t kMostRuns = 16;
    // One slot more than the runs, for the end of the last one.
    std::array<size_t, kMostRuns + 1> runStarts {};
    size_t runs = 1;
    for (size_t index = 1; index < notes.size(); ++index)
        if (earlier(notes[index], notes[index - 1]))
        {
            if (runs == kMostRuns)
            {
                std::stable_sort(notes.begin(), notes.end(), earlier);
                return;
            }
            runStarts[runs++] = index;
        }
    runStarts[runs] = notes.size();
    // Merges neighbours in doubling widths. Five runs go 0 with 1 and 2 with 3, then those two
    // pairs, then the result with run 4, where min stops at the list's end.
    for (size_t width = 1; width < runs; width *= 2)
        for (size_t first = 0; first + width < runs; first += 2 * width)
        {
            const auto begin = notes.begin() + static_cast<std::ptrdiff_t>(runStarts[first]);
            const auto middle = notes.begin() + static_cast<std::ptrdiff_t>(runStarts[first + width]);
            const auto end = notes.begin() + static_cast<std::ptrdiff_t>(runStarts[std::min(first + 2 * width, runs)]);
            std::inplace_merge(begin, middle, end, earlier);
        }
}

void labelTracks(Arrangement& song)
{
    for (int i = 0; i < kTrackCount; ++i)
    {
        auto& track = song.tracks[static_cast<size_t>(i)];
        track.id = static_cast<TrackId>(i);
        track.name = trackLabel(i);
        track.colour = trackColour(i);
    }
}
