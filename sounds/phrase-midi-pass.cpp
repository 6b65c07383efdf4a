/*
 * Replaces the notes of the first melodic part with a phrase from a MIDI file, fitted to the
 * song's key, chords and length. applyPhraseMidi gathers candidate files, shuffles them by the
 * song's seed and takes the first one that yields both a usable line and a key. That line is then
 * mapped into the song's scale, moved into the lead's register and repeated over the bars. The
 * song stays untouched until a file has passed every test, so a run without a match changes
 * nothing.
 */
#include "sounds/phrase-midi-pass.h"

#include "common/folder-listing.h"
#include "common/integer-division.h"
#include "common/rounding.h"
#include "genres/genre-folders.h"
#include "song/seeded-random.h"
#include "sounds/melody-track.h"
#include "sounds/midi-file-reading.h"
#include "sounds/preset-catalogue.h"
#include "sounds/scale-tables.h"
#include "sounds/seed-hash.h"
#include "sounds/studio-instruments.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{

constexpr std::array<const char*, 12> kKeyNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr std::array<std::pair<const char*, const char*>, 5> kFlatSpellings { { { "Db", "C#" }, { "Eb", "D#" }, { "Gb", "F#" }, { "Ab", "G#" }, { "Bb", "A#" } } };
constexpr std::array<const char*, 6> kDrumLikeNames { "hihat", "hi hat", "808", "drum midi", "kick midi", "snare midi" };
constexpr std::array<int, 7> kMajorOffsets { 0, 2, 4, 5, 7, 9, 11 };
constexpr std::array<int, 7> kMinorOffsets { 0, 2, 3, 5, 7, 8, 10 };
constexpr int kTimeSignatureMetaType = 0x58;
constexpr int kKeySignatureMetaType = 0x59;
constexpr int kTrackNameMetaType = 0x03;
constexpr int kDrumChannel = 10;
constexpr int kLowestPhraseNote = 48;
constexpr int kNoCandidate = 99;

// Flats are respelled as sharps first, so "Db" becomes "C#" and gives 1. The match is
// case-sensitive, and a spelling outside both tables, such as "Cb", gives no root.
std::optional<int> keyNameRoot(juce::String name)
{
    for (const auto& [flat, sharp] : kFlatSpellings)
        if (name == flat)
            name = sharp;
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (name == kKeyNames[i])
            return static_cast<int>(i);
    return std::nullopt;
}

// The notes of one file, grouped by track and channel, and the key from its key signature. The key
// stays empty when the file states none.
struct PhraseFile
{
    std::map<int, NoteGroup> groups;
    std::optional<PhraseKey> key;
};

// Returns nothing when the whole file must be passed over: it is unreadable, leaves 4/4 or states
// two different keys. A file without usable notes still returns a phrase, with empty groups.
std::optional<PhraseFile> readPhraseFile(const juce::File& file, const Arrangement& song)
{
    juce::MidiFile midi;
    if (!readTickMidiFile(file, midi))
        return std::nullopt;
    // Converts file ticks to song ticks: with 96 per quarter in the song and 480 in the file the
    // ratio is 0.2, so tick 960 becomes 192.
    const double ratio = static_cast<double>(song.ppq) / midi.getTimeFormat();
    const int songEnd = 4 * song.ppq * song.bars;
    PhraseFile phrase;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence(*midi.getTrack(t));
        // Links each note-on to its note-off, from which the length is measured below. A note-on
        // left without a partner is skipped.
        sequence.updateMatchedPairs();
        juce::String trackName;
        // The name is read in a pass of its own because its event may come after the first notes.
        // With several name events the last one counts.
        for (const auto* event : sequence)
            if (event->message.isMetaEvent() && event->message.getMetaEventType() == kTrackNameMetaType)
                trackName = metaEventText(event->message);
        std::vector<int> groupsOfTrack;
        for (const auto* event : sequence)
        {
            const juce::MidiMessage& message = event->message;
            if (message.isMetaEvent() && message.getMetaEventType() == kTimeSignatureMetaType)
            {
                if (isOtherThanFourFour(message))
                    return std::nullopt;
                continue;
            }
            if (message.isMetaEvent() && message.getMetaEventType() == kKeySignatureMetaType)
            {
                // Each sharp moves the major root up a fifth, 7 semitones, and the relative minor
                // lies 9 above that. Three flats give -21, so root 3 (D#) in major, and -12, so
                // root 0 (C) in minor.
                const PhraseKey key { positiveModulo(7 * message.getKeySignatureNumberOfSharpsOrFlats() + (message.isKeySignatureMajorKey() ? 0 : 9), 12),
                    !message.isKeySignatureMajorKey() };
                // A repeated identical signature is harmless, but one source key must hold for the
                // whole line, as mapIntoSong takes only one.
                if (phrase.key && (phrase.key->root != key.root || phrase.key->minor != key.minor))
                    return std::nullopt;
                phrase.key = key;
                continue;
            }
            if (!message.isNoteOn(false) || event->noteOffObject == nullptr || message.getChannel() == kDrumChannel)
                continue;
            const int tick = rounding::toIntHalfEven(ratio * message.getTimeStamp());
            if (tick < 0 || tick >= songEnd || message.getNoteNumber() < kLowestPhraseNote)
                continue;
            const double length = event->noteOffObject->message.getTimeStamp() - message.getTimeStamp();
            NoteEvent note;
            note.start = tick;
            // Keeps lengths between a 32nd note and a half note, which is 12 to 192 ticks at 96
            // per quarter.
            note.dur = std::clamp(rounding::toIntHalfEven(ratio * length), song.ppq / 8, 2 * song.ppq);
            note.pitch = message.getNoteNumber();
            note.vel = std::clamp(static_cast<int>(message.getVelocity()), 25, 115);
            note.ch = 1;
            note.slide = -1.0f;
            note.gain = 1.0f;
            // Channels run from 1 to 16, so each track and channel pair has its own key: track 2,
            // channel 3 gives 34.
            NoteGroup& group = phrase.groups[t * 16 + message.getChannel() - 1];
            group.name = trackName;
            group.notes.push_back(note);
        }
    }
    return phrase;
}

// Carries each note over by scale degree and octave instead of by a fixed interval. Note 64 of a C
// major phrase has degree index 2 in octave 5, so in a seven-note scale it becomes rootNote + 60 +
// scale.offsets[2].
void mapIntoSong(std::vector<NoteEvent>& line, const PhraseKey& source, const Arrangement& song)
{
    const std::array<int, 7>& sourceOffsets = source.minor ? kMinorOffsets : kMajorOffsets;
    const ScaleIntervals scale = scaleIntervals(songScaleIndex(song));
    const int c = scale.degreeCount;
    for (NoteEvent& note : line)
    {
        const int rel = note.pitch - source.root;
        const int pc = positiveModulo(rel, 12);
        int k = 0;
        // Notes outside the source scale go to the nearest degree. The strict comparison gives a
        // tie to the lower one: 1 semitone above a major root becomes the root.
        for (int i = 1; i < 7; ++i)
            if (std::abs(sourceOffsets[static_cast<size_t>(i)] - pc) < std::abs(sourceOffsets[static_cast<size_t>(k)] - pc))
                k = i;
        // Spreads the seven source degrees over a scale of another size, keeping first on first
        // and last on last. With five degrees, index 4 gives 2.67 and so 3, and index 6 gives 4.
        if (c != 7)
            k = rounding::toIntHalfEven(static_cast<double>((c - 1) * k) / 6.0);
        note.pitch = song.rootNote + 12 * floorDivide(rel, 12) + scale.offsets[static_cast<size_t>(k)];
        const int barTicks = 4 * song.ppq;
        // Notes exactly on a bar line are pulled to a tone of that bar's chord. The four degrees
        // repeat, so the fifth bar uses the first again.
        if (note.start % barTicks == 0)
            note.pitch = nearestChordTone(song, scale, song.degrees[static_cast<size_t>((note.start / barTicks) % 4)], note.pitch, { 24, 0, 127, kNoCandidate });
    }
}

// Moves the line by whole octaves so that its middle comes near the centre, then folds stray notes
// into the lead's range. The line must not be empty, because its lowest and highest notes are
// dereferenced.
void fitRegister(std::vector<NoteEvent>& line, const juce::String& leadId)
{
    const bool kalimba = leadId == "studio-kalimba";
    const int floorNote = kalimba ? 48 : 52;
    const int centre = kalimba ? 66 : 72;
    const NoteRange range = studioNoteRange(leadId);
    const int lo = std::max(range.lowest, floorNote);
    const int hi = std::min(range.highest, 88);
    const auto [lowest, highest] = std::minmax_element(line.begin(), line.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.pitch < b.pitch; });
    const int span = highest->pitch - lowest->pitch;
    // A line from 48 to 60 has its middle at 54, 18 below 72. That is 1.5 octaves, which half-even
    // rounding makes 2, so the shift is 24.
    const int shift = 12 * rounding::toIntHalfEven((centre - (highest->pitch + lowest->pitch) / 2.0) / 12.0);
    for (size_t i = 0; i < line.size(); ++i)
    {
        int p = line[i].pitch + shift;
        // Adding 11 before dividing rounds up to the fewest octaves that reach the limit: with lo
        // 52, note 40 rises by one to 52 and note 39 by two to 63.
        if (p < lo)
            p += 12 * ((lo - p + 11) / 12);
        if (p > hi)
            p -= 12 * ((p - hi + 11) / 12);
        // Only lines spanning more than two octaves have their leaps narrowed. The previous note
        // is already fitted, so the leap is measured as it will sound, and the octave move is
        // dropped if it would leave the range.
        if (span > 24 && i > 0 && std::abs(line[i - 1].pitch - p) > 12)
        {
            const int toward = p + (line[i - 1].pitch > p ? 12 : -12);
            if (toward >= lo && toward <= hi)
                p = toward;
        }
        line[i].pitch = p;
    }
}

// Repeats the line from the song's start to its end. The line must be non-empty and ordered by
// start, since its last note sets the phrase length.
void placePhrase(Arrangement& song, const std::vector<NoteEvent>& line)
{
    PatternPart& lead = song.melodicParts.front();
    const int barTicks = 4 * song.ppq;
    const int songEnd = barTicks * song.bars;
    // Counts whole bars up to the one where the last note starts: with 384 ticks per bar, a last
    // start at 1000 makes 3 bars. In an 8-bar song the copies begin at bars 0, 3 and 6, and the
    // last is cut off.
    const int phraseBars = std::min(line.back().start / barTicks + 1, song.bars);
    lead.notes.clear();
    for (int g = 0; g < song.bars; g += phraseBars)
        for (size_t j = 0; j < line.size(); ++j)
        {
            NoteEvent note = line[j];
            const int next = j + 1 < line.size() ? line[j + 1].start : line.back().start + phraseBars * barTicks;
            // Leaves a small gap before the next note: at 96 per quarter a note at 0 followed by
            // one at 48 lasts at most 45 ticks. The floor of 1 keeps notes with the same start
            // from getting a zero or negative length.
            note.dur = std::max(1, std::min(note.dur, next - note.start - song.ppq / 32));
            note.start += g * barTicks;
            if (note.start >= songEnd)
                continue;
            note.dur = std::min(note.dur, songEnd - note.start);
            note.ch = 1;
            note.patchId = lead.instId;
            note.gain = lead.gain;
            lead.notes.push_back(note);
        }
}

bool hasDrumLikeName(const juce::File& file)
{
    // Dashes and underscores become spaces, so "Hi-Hat_01" turns into "hi hat 01" and matches "hi
    // hat".
    const juce::String name = file.getFileNameWithoutExtension().toLowerCase().replaceCharacters("-_", "  ");
    return std::any_of(kDrumLikeNames.begin(), kDrumLikeNames.end(), [&](const char* word) { return name.contains(word); });
}

// A given folder replaces the genre's own folders, and a relative path yields no files. Without
// one, the folder of the instrument kind is joined by the general melody files; if that folder
// does not exist, everything below the melody folder is a candidate.
std::vector<juce::File> candidateFiles(const Arrangement& song, const juce::String& folderPath, const juce::String& kind)
{
    const juce::File melodyFolder = genreFolder(song.family).getChildFile("Melody MIDI");
    const juce::File kindFolder = melodyFolder.getChildFile("Instrument Phrases").getChildFile(kind);
    juce::File searchFolder = kindFolder.isDirectory() ? kindFolder : melodyFolder;
    const bool explicitFolder = folderPath.isNotEmpty();
    if (explicitFolder)
    {
        if (!juce::File::isAbsolutePath(folderPath))
            return {};
        searchFolder = juce::File(folderPath);
    }
    juce::Array<juce::File> found = midiFilesBelow(searchFolder);
    if (kindFolder.isDirectory() && !explicitFolder)
        for (const juce::File& file : midiFilesBelow(melodyFolder))
        {
            const juce::String relative = file.getRelativePathFrom(melodyFolder).replaceCharacter('\\', '/');
            // Leaves out the phrase folders, so files of the wanted kind are not listed twice and
            // those of other kinds stay out.
            if (!relative.startsWith("Instrument Phrases/") && !relative.startsWith("Downloaded Phrases/"))
                found.add(file);
        }
    // The seeded shuffle works on positions, so a fixed order is needed for the same files and
    // seed to give the same phrase.
    folderlisting::sortByFullPath(found);
    return { found.begin(), found.end() };
}

} // namespace

// Reads the key from the last two words after the last " - ", or of the whole name if there is
// none: "Night - 90 F# min" gives root 6, minor. The mode may be in any letter case.
std::optional<PhraseKey> keyFromPhraseName(const juce::String& nameWithoutExtension)
{
    const int dash = nameWithoutExtension.lastIndexOf(" - ");
    const juce::String tail = dash < 0 ? nameWithoutExtension : nameWithoutExtension.substring(dash + 3);
    juce::StringArray pieces;
    pieces.addTokens(tail, " ", "");
    if (pieces.size() < 2)
        return std::nullopt;
    const std::optional<int> root = keyNameRoot(pieces[pieces.size() - 2]);
    const juce::String mode = pieces[pieces.size() - 1];
    if (!root || !(mode.equalsIgnoreCase("maj") || mode.equalsIgnoreCase("min")))
        return std::nullopt;
    return PhraseKey { *root, !mode.equalsIgnoreCase("maj") };
}

// The result serves as folder name and as label in the style summary. Guitar is tested first, so a
// preset that fits both guitar and keys counts as "Guitar".
juce::String phraseInstrumentKind(const juce::String& presetId)
{
    const InstSpec* record = findPresetRecord(presetId);
    if (record->voiceKind == 10 || categoryContains(record->category, "guitar"))
        return "Guitar";
    if (record->voiceKind == 5 || record->voiceKind == 12 || categoryContains(record->category, "piano") || categoryContains(record->category, "keys"))
        return "Piano";
    if (record->voiceKind == 9)
        return "Pad";
    if (record->voiceKind == 11)
        return "Strings";
    return "Synth";
}

void applyPhraseMidi(Arrangement& song, const juce::String& folderPath)
{
    if (song.melodicParts.empty() || song.fullSong || song.ppq < 1)
        return;
    // Trap and hiphop songs go on whatever their seed; other families only when it divides by 3,
    // so seed 9 goes on and seed 10 stops.
    if (!(song.family == "trap" || song.family == "hiphop") && static_cast<uint32_t>(song.seed) % 3 != 0)
        return;
    const juce::String kind = phraseInstrumentKind(song.melodicParts.front().instId);
    const std::vector<juce::File> files = candidateFiles(song, folderPath, kind);
    // The shuffle below also relies on this, as size() - 1 would wrap around for an empty list.
    if (files.empty())
        return;

    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    uint64_t state = scrambleSeed(song.seed, 0x293D716Bu);
    for (size_t i = order.size() - 1; i >= 1; --i)
    {
        const uint64_t r = rng::bits32(state);
        // Scales a 32-bit draw to an index from 0 to i: with i = 3, a draw of 2147483648 gives 2.
        // The product needs the 64-bit type.
        std::swap(order[i], order[static_cast<size_t>((r * (i + 1)) >> 32)]);
    }

    for (size_t index : order)
    {
        const juce::File& file = files[index];
        if (hasDrumLikeName(file) || file.getSize() > kMaxUserMidiFileBytes)
            continue;
        const std::optional<PhraseFile> phrase = readPhraseFile(file, song);
        if (!phrase)
            continue;
        PhraseLine line = pickPhraseLine(phrase->groups, song.ppq);
        if (line.notes.empty())
            continue;
        // A key signature inside the file wins over the name. With neither there is no root to map
        // from, so the next file is tried.
        const std::optional<PhraseKey> key = phrase->key ? phrase->key : keyFromPhraseName(file.getFileNameWithoutExtension());
        if (!key)
            continue;
        mapIntoSong(line.notes, *key, song);
        fitRegister(line.notes, song.melodicParts.front().instId);
        placePhrase(song, line.notes);
        placeResponseNotes(song);
        // Copies the melodic parts into the MELODY track, so it has to follow the steps that
        // change their notes.
        rebuildMelodyTrack(song);
        song.styleSummary << " | " << kind << " MIDI: " << file.getFileNameWithoutExtension();
        return;
    }
}
