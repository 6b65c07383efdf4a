/*
 * Replaces the composed notes of the kick, snare and hat tracks with hits read from one MIDI file.
 * The song's seed decides whether the pass runs at all and at which file the search begins; the
 * first file that readDrumGroove accepts is repeated by applyGroove up to the song's end. Reading
 * drops notes that kGrooveNotes does not list, so the later steps dereference grooveNoteRow's
 * result without a null check. The song stays unchanged until a groove is accepted and the three
 * target tracks are known to have notes and parts.
 */
#include "sounds/drum-groove-pass.h"

#include "common/gm-drum-notes.h"
#include "common/rounding.h"
#include "genres/genre-folders.h"
#include "sounds/melodic-fill-pass.h"
#include "sounds/midi-file-reading.h"
#include "sounds/seed-hash.h"

#include <algorithm>
#include <array>
#include <set>

namespace
{

// An average over the whole groove, not a cap on a single bar: a two-bar groove may hold 56 hits,
// however they are spread.
constexpr int kMaxNotesPerGrooveBar = 28;

enum class DrumClass
{
    Kick,
    Snare,
    Hat
};

struct GrooveNoteRow
{
    int note;
    DrumClass drumClass;
    const char* patchId; // null: the template's
};

// Works as filter and mapping at once: a note number without a row here is ignored when a file is
// read.
constexpr std::array<GrooveNoteRow, 10> kGrooveNotes { {
    { gmdrum::kAcousticKick, DrumClass::Kick, nullptr },
    { gmdrum::kKick, DrumClass::Kick, nullptr },
    { gmdrum::kSideStick, DrumClass::Snare, "rim" },
    { gmdrum::kSnare, DrumClass::Snare, nullptr },
    { gmdrum::kClap, DrumClass::Snare, nullptr },
    { gmdrum::kElectricSnare, DrumClass::Snare, nullptr },
    { gmdrum::kClosedHat, DrumClass::Hat, "hat_closed" },
    { gmdrum::kPedalHat, DrumClass::Hat, "hat_tick" },
    { gmdrum::kOpenHat, DrumClass::Hat, "hat_open" },
    { gmdrum::kRide, DrumClass::Hat, "hat_ride" },
} };

// Kick velocities are lifted to at least 50, while snare and hat hits may stay as quiet as 20.
struct ClassTarget
{
    DrumClass drumClass;
    TrackId track;
    int lowestVelocity;
    int highestVelocity;
};

constexpr std::array<ClassTarget, 3> kClassTargets { {
    { DrumClass::Kick, TrackId::Kick, 50, 115 },
    { DrumClass::Snare, TrackId::Snare, 20, 115 },
    { DrumClass::Hat, TrackId::Hats, 20, 100 },
} };

const GrooveNoteRow* grooveNoteRow(int note)
{
    for (const GrooveNoteRow& row : kGrooveNotes)
        if (row.note == note)
            return &row;
    return nullptr;
}

bool hasClass(const DrumGroove& groove, DrumClass drumClass)
{
    return std::any_of(groove.hits.begin(), groove.hits.end(), [&](const DrumGrooveHit& hit) { return grooveNoteRow(hit.note)->drumClass == drumClass; });
}

// Needs ppq of at least 1 and, for each target, an existing track with at least one note;
// applyDrumGrooveMidi checks this before the call.
void applyGroove(Arrangement& song, const DrumGroove& groove)
{
    const int ppq = song.ppq;
    const int songEnd = 4 * ppq * song.bars;
    // The repeat length comes from the last hit, not from the file's length. At 96 ppq a bar is
    // 384 ticks, so a last hit at tick 700 gives 700 / 384 + 1 = 2 bars.
    const int grooveBars = groove.highestTick / (4 * ppq) + 1;
    for (const ClassTarget& target : kClassTargets)
    {
        TrackPattern* track = findTrackById(song, target.track);
        // Copied before the list is moved out on the next line, because it supplies the fields for
        // hits that match no old note.
        const NoteEvent templateNote = track->notes.front();
        const std::vector<NoteEvent> old = std::move(track->notes);
        track->notes.clear();
        for (int g = 0; g < song.bars; g += grooveBars)
            for (const DrumGrooveHit& hit : groove.hits)
            {
                const GrooveNoteRow* row = grooveNoteRow(hit.note);
                if (row->drumClass != target.drumClass)
                    continue;
                const int start = hit.tick + g * 4 * ppq;
                // Cuts the last repeat: a three-bar groove in a four-bar song starts again at bar
                // index 3, and only its first bar fits.
                if (start >= songEnd)
                    continue;
                const auto same = std::find_if(old.begin(), old.end(), [&](const NoteEvent& n) { return n.pitch == hit.note; });
                NoteEvent note = same != old.end() ? *same : templateNote;
                if (row->patchId != nullptr)
                    note.patchId = row->patchId;
                note.start = start;
                // A thirty-second note, 12 ticks at 96 ppq, shortened where it would run past the
                // song's end.
                note.dur = std::min(ppq / 8, songEnd - start);
                note.vel = std::clamp(hit.velocity, target.lowestVelocity, target.highestVelocity);
                track->notes.push_back(note);
            }
        rebuildTrackParts(song, target.track);
    }
}

} // namespace

// Merges the hits of all MIDI tracks, so they are in track order and not sorted by time. The song
// supplies only its resolution and length.
std::optional<DrumGroove> readDrumGroove(const juce::File& file, const Arrangement& song)
{
    juce::MidiFile midi;
    if (!readTickMidiFile(file, midi))
        return std::nullopt;
    const int fileTicksPerQuarter = midi.getTimeFormat();
    const int songEnd = 4 * song.ppq * song.bars;
    DrumGroove groove;
    std::set<std::pair<int, int>> taken;
    for (int trackIndex = 0; trackIndex < midi.getNumTracks(); ++trackIndex)
    {
        const juce::MidiMessageSequence* sequence = midi.getTrack(trackIndex);
        if (sequence == nullptr)
            continue;
        for (const auto* event : *sequence)
        {
            const juce::MidiMessage& message = event->message;
            // One such event anywhere rejects the file, since bar arithmetic here assumes four
            // quarters to a bar.
            if (isOtherThanFourFour(message))
                return std::nullopt;
            if (!message.isNoteOn(false) || grooveNoteRow(message.getNoteNumber()) == nullptr)
                continue;
            // Rescales file ticks to song ticks: tick 250 at 480 per quarter becomes 50 at 96 per
            // quarter.
            const int tick = rounding::toIntHalfEven(message.getTimeStamp() * song.ppq / fileTicksPerQuarter);
            if (tick < 0 || tick >= songEnd)
                continue;
            // When tracks double a note on the same tick, the first one read keeps its velocity.
            if (!taken.insert({ tick, message.getNoteNumber() }).second)
                continue;
            groove.hits.push_back({ tick, message.getNoteNumber(), message.getVelocity() });
            groove.highestTick = std::max(groove.highestTick, tick);
        }
    }
    // Hats are optional; a groove without them leaves the hat track empty once applied.
    if (!hasClass(groove, DrumClass::Kick) || !hasClass(groove, DrumClass::Snare))
        return std::nullopt;
    const int grooveBars = groove.highestTick / (4 * song.ppq) + 1;
    if (static_cast<int64_t>(groove.hits.size()) > static_cast<int64_t>(kMaxNotesPerGrooveBar) * grooveBars)
        return std::nullopt;
    return groove;
}

void applyDrumGrooveMidi(Arrangement& song, const juce::File& folder)
{
    // Only seeds whose low two bits are zero pass, so 8 runs the pass and 9, 10 and 11 do not. The
    // ppq test also protects the later divisions.
    if (song.fullSong || song.family == "trap" || song.family == "hiphop" || (static_cast<uint32_t>(song.seed) & 3u) != 0 || song.ppq < 1)
        return;
    const juce::File source = folder == juce::File() ? genreFolder(song.family).getChildFile("MIDI/Drum Grooves") : folder;
    if (!source.isDirectory())
        return;
    const juce::Array<juce::File> files = midiFilesBelow(source);
    if (files.isEmpty())
        return;

    const uint32_t h = scrambleSeed(song.seed, 0x8913AC7Du);
    const uint32_t count = static_cast<uint32_t>(files.size());
    for (uint32_t k = 0; k < count; ++k)
    {
        // Visits the files in a circle from a seeded start: with five files and h = 13 the order
        // is 3, 4, 0, 1, 2.
        const juce::File& file = files.getReference(static_cast<int>((k + h) % count));
        if (file.getSize() > kMaxUserMidiFileBytes || file.getFileName().containsIgnoreCase("fill"))
            continue;
        const std::optional<DrumGroove> groove = readDrumGroove(file, song);
        if (!groove)
            continue;
        // An accepted file ends the search even when the song cannot take it.
        for (const ClassTarget& target : kClassTargets)
        {
            const TrackPattern* track = findTrackById(song, target.track);
            if (track == nullptr || track->notes.empty() || song.parts(target.track).empty())
                return;
        }
        applyGroove(song, *groove);
        song.styleSummary << " | Drum MIDI: " << file.getFileNameWithoutExtension();
        return;
    }
}
