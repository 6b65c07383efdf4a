/*
 * Converts a song and its effect rack to a value tree and back. Song-wide values go through one
 * table, headFields, which drives both directions, while tracks, parts and notes have paired
 * functions whose property names must agree. Writing nests notes and parts under their track;
 * reading walks the same nesting, picks children by type and takes numbers through treevalues with
 * a fallback, and mostly a range, for each. readArrangement fills the head and the track labels
 * first, so that the stored tracks can then override them.
 */
#include "project/arrangement-tree.h"

#include "common/guarded-json.h"
#include "fx/stem-fx-params.h"
#include "project/plugin-fx-tree.h"
#include "project/rendered-instrument-file.h"
#include "project/tree-values.h"

#include <array>
#include <limits>

namespace
{
const juce::Identifier arrangementType { "Arrangement" };
const juce::Identifier pluginFxType { "PluginFx" };
const juce::Identifier trackType { "Track" };
const juce::Identifier partType { "Part" };
const juce::Identifier noteType { "Note" };
const juce::Identifier instrumentKey { "instrument" };
const juce::Identifier colourKey { "colour" };

// The full int range, for values that have a fallback but no narrower limit.
constexpr int anyInt = std::numeric_limits<int>::min();
constexpr int anyIntTop = std::numeric_limits<int>::max();

// Tempos the studio plays.
constexpr int slowestBpm = 60;
constexpr int fastestBpm = 200;
// Far beyond any song the composer makes, and small enough that bars × ticks per quarter
// note × 4, and every note's end, stay well inside the 32-bit tick range.
constexpr int mostBars = 1024;
// With both limits reached, bars × ticks × 4 is 65536 × kTicksPerQuarter, which fits in 32 bits as
// long as kTicksPerQuarter stays below 32768.
constexpr int mostTicksPerQuarter = 16 * kTicksPerQuarter;
// This is 1073741823. A note with both start and duration at the limit ends at 2147483646, one
// below the largest 32-bit integer.
constexpr int latestTick = (1 << 30) - 1;

constexpr uint32_t missingPartColour = 0xFFF472B6;

// One head value of the song: exactly one member pointer is set.
struct HeadField
{
    const char* key;
    // writeHead and readHead test whole, then flag, and take everything else as text, so an entry
    // with no pointer set would dereference a null text member.
    int32_t Arrangement::* whole = nullptr;
    bool Arrangement::* flag = nullptr;
    juce::String Arrangement::* text = nullptr;
    // Serves numbers and flags alike; for a flag, any value but 0 means true. The limits below
    // apply to whole numbers only.
    int fallback = 0;
    int low = anyInt;
    int high = anyIntTop;
    const char* fallbackText = "";
};

using A = Arrangement;

constexpr HeadField whole(const char* key, int32_t A::* member, int fallback, int low = anyInt, int high = anyIntTop)
{
    return { key, member, nullptr, nullptr, fallback, low, high };
}
constexpr HeadField flag(const char* key, bool A::* member, bool fallback)
{
    return { key, nullptr, member, nullptr, fallback ? 1 : 0 };
}
constexpr HeadField text(const char* key, juce::String A::* member, const char* fallback = "")
{
    return { key, nullptr, nullptr, member, 0, anyInt, anyIntTop, fallback };
}

// A song-wide value needs just one row here to be both saved and loaded. The array size must equal
// the number of rows: a larger one would add a blank entry with no key and no member. Changing a
// key makes trees stored under the old one load the fallback instead.
constexpr std::array<HeadField, 25> headFields { {
    whole("bpm", &A::bpm, 140, slowestBpm, fastestBpm),
    whole("bars", &A::bars, 8, 1, mostBars),
    flag("fullSong", &A::fullSong, false),
    whole("songFormVersion", &A::songFormVersion, 0),
    whole("ppq", &A::ppq, kTicksPerQuarter, 1, mostTicksPerQuarter),
    whole("rootNote", &A::rootNote, 0),
    flag("isMinor", &A::isMinor, true),
    text("scaleName", &A::scaleName, "Natural Minor"),
    text("family", &A::family, "trap"),
    text("progressionName", &A::progressionName),
    text("styleSummary", &A::styleSummary),
    text("matchedReference", &A::matchedReference),
    text("chartSummary", &A::chartSummary),
    flag("aiAssisted", &A::aiAssisted, false),
    text("kitId", &A::kitId),
    text("kitName", &A::kitName),
    text("kitEra", &A::kitEra),
    text("eight08PatchId", &A::eight08PatchId),
    text("eight08PatchName", &A::eight08PatchName),
    text("bassPatchId", &A::bassPatchId),
    text("bassPatchName", &A::bassPatchName),
    text("melodyPatchId", &A::melodyPatchId),
    text("melodyPatchName", &A::melodyPatchName),
    flag("uses808", &A::uses808, false),
    whole("seed", &A::seed, 1),
} };

void writeHead(juce::ValueTree& tree, const Arrangement& song)
{
    // Values equal to their fallback are written too, so a later change of a fallback does not
    // alter songs already stored.
    for (const auto& field : headFields)
    {
        if (field.whole != nullptr)
            tree.setProperty(field.key, song.*field.whole, nullptr);
        else if (field.flag != nullptr)
            tree.setProperty(field.key, song.*field.flag, nullptr);
        else
            tree.setProperty(field.key, song.*field.text, nullptr);
    }
}

void readHead(const juce::ValueTree& tree, Arrangement& song)
{
    for (const auto& field : headFields)
    {
        if (field.whole != nullptr)
            song.*field.whole = treevalues::heldWhole(tree, field.key, field.fallback, field.low, field.high);
        else if (field.flag != nullptr)
            song.*field.flag = treevalues::flag(tree, field.key, field.fallback != 0);
        else
            song.*field.text = treevalues::text(tree, field.key, field.fallbackText);
    }
}

// Colours are stored as signed 32-bit numbers, so an opaque colour is negative.
int storedColour(uint32_t colour)
{
    // For example, 0xFFF472B6 is stored as -757066.
    return static_cast<int>(colour);
}

uint32_t colourOf(const juce::ValueTree& tree)
{
    // The range spans both the signed and the unsigned form, so -757066 and 4294210230 give the
    // same colour, 0xFFF472B6.
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<uint32_t>::max();
    const double value = treevalues::held(tree, colourKey, missingPartColour, lowest, highest);
    // The step through int64_t matters: converting a negative double straight to an unsigned type
    // is undefined, while the integer conversion wraps modulo 2^32.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

juce::ValueTree noteTree(const NoteEvent& note)
{
    juce::ValueTree tree(noteType);
    tree.setProperty("start", note.start, nullptr);
    tree.setProperty("dur", note.dur, nullptr);
    tree.setProperty("pitch", note.pitch, nullptr);
    tree.setProperty("vel", note.vel, nullptr);
    tree.setProperty("ch", note.ch, nullptr);
    tree.setProperty("patchId", note.patchId, nullptr);
    // The defaults given here for gain and slide are the ones noteOf falls back to, so the two
    // functions must change together.
    tree.setProperty("gain", treevalues::storable(note.gain, 1.0), nullptr);
    tree.setProperty("slide", treevalues::storable(note.slide, -1.0), nullptr);
    return tree;
}

NoteEvent noteOf(const juce::ValueTree& tree)
{
    NoteEvent note;
    note.start = treevalues::heldWhole(tree, "start", 0, 0, latestTick);
    // A duration of at least 1 keeps a note's end after its start.
    note.dur = treevalues::heldWhole(tree, "dur", 240, 1, latestTick);
    note.pitch = treevalues::heldWhole(tree, "pitch", 60, 0, 127);
    note.vel = treevalues::heldWhole(tree, "vel", 100, 1, 127);
    // The channel is the one whole number of a note that is not narrowed to a range.
    note.ch = treevalues::heldWhole(tree, "ch", 1, anyInt, anyIntTop);
    note.patchId = treevalues::text(tree, "patchId");
    note.gain = treevalues::finiteFloat(tree, "gain", 1.0f);
    // A glide goes to a note; anything below means none.
    note.slide = treevalues::heldFloat(tree, "slide", -1.0f, -1.0f, 127.0f);
    return note;
}

juce::ValueTree partTree(const PatternPart& part)
{
    juce::ValueTree tree(partType);
    tree.setProperty("name", part.name, nullptr);
    tree.setProperty("role", part.role, nullptr);
    tree.setProperty("instId", part.instId, nullptr);
    tree.setProperty("gain", treevalues::storable(part.gain, kDefaultPartGain), nullptr);
    tree.setProperty(colourKey, storedColour(part.colour), nullptr);
    // The instrument's description is kept as JSON text in a single property. A part without an
    // instrument gets no such property, and partOf uses its absence to skip loading.
    if (part.instrument != nullptr)
        tree.setProperty(instrumentKey, juce::JSON::toString(describeRenderedInstrument(*part.instrument)), nullptr);
    writeNote(tree, part.notes);
    return tree;
}

PatternPart partOf(const juce::ValueTree& tree)
{
    PatternPart part;
    part.name = treevalues::text(tree, "name");
    part.role = treevalues::text(tree, "role");
    part.instId = treevalues::text(tree, "instId");
    part.gain = treevalues::finiteFloat(tree, "gain", kDefaultPartGain);
    part.colour = colourOf(tree);
    part.notes = readNote(tree);
    // The stored text only describes the instrument, so reading a part that has one also involves
    // loadRenderedInstrument, not just the tree.
    if (tree.hasProperty(instrumentKey))
        part.instrument = loadRenderedInstrument(guardedjson::parse(treevalues::text(tree, instrumentKey)));
    return part;
}

// The index is used unchecked on both tracks and trackParts, so it must be from 0 to kTrackCount -
// 1, as the loop in writeArrangement ensures.
juce::ValueTree trackTree(const Arrangement& song, int index)
{
    const TrackPattern& track = song.tracks[static_cast<size_t>(index)];
    juce::ValueTree tree(trackType);
    // Reading places a track by this number and not by its position among the children, so the
    // order of the "Track" children does not decide where they land.
    tree.setProperty("id", index, nullptr);
    tree.setProperty("name", track.name, nullptr);
    tree.setProperty("muted", track.muted, nullptr);
    writeNote(tree, track.notes);
    for (const auto& part : song.trackParts[static_cast<size_t>(index)])
        tree.appendChild(partTree(part), nullptr);
    return tree;
}

// A second "Track" with the same index replaces the first's name, flag and notes and adds
// its parts after the first's.
void readTrack(const juce::ValueTree& tree, Arrangement& song)
{
    // The range keeps the subscripts below valid. A track stored without an id is read as track 0.
    const int index = treevalues::heldWhole(tree, "id", 0, 0, kTrackCount - 1);
    TrackPattern& track = song.tracks[static_cast<size_t>(index)];
    track.name = treevalues::text(tree, "name", stemName(index));
    track.muted = treevalues::flag(tree, "muted", false);
    track.notes = readNote(tree);
    for (const auto& child : tree)
        if (child.hasType(partType))
            song.trackParts[static_cast<size_t>(index)].push_back(partOf(child));
}
} // namespace

void writeNote(juce::ValueTree& parent, const std::vector<NoteEvent>& notes)
{
    for (const auto& note : notes)
        parent.appendChild(noteTree(note), nullptr);
}

std::vector<NoteEvent> readNote(const juce::ValueTree& parent)
{
    std::vector<NoteEvent> notes;
    // A "Track" tree holds notes and parts side by side, so the type test is what keeps parts from
    // being read as notes.
    for (const auto& child : parent)
        if (child.hasType(noteType))
            notes.push_back(noteOf(child));
    return notes;
}

juce::ValueTree writeArrangement(const Arrangement& song, const EffectRackContents& rack)
{
    juce::ValueTree tree(arrangementType);
    tree.appendChild(writePluginFx(rack), nullptr);
    writeHead(tree, song);
    // Every track gets a child, even one with no notes or parts, so its name and muted flag
    // survive.
    for (int index = 0; index < kTrackCount; ++index)
        tree.appendChild(trackTree(song, index), nullptr);
    return tree;
}

std::optional<ArrangementDocument> readArrangement(const juce::ValueTree& tree, const PluginCatalogue& installed)
{
    // Refused before a document is built or any instrument is loaded.
    if (!tree.hasType(arrangementType))
        return std::nullopt;
    ArrangementDocument document;
    // Only the first "PluginFx" child counts; when there is none, readPluginFx receives an invalid
    // tree.
    document.rack = readPluginFx(tree.getChildWithName(pluginFxType), installed);
    Arrangement& song = document.song;
    readHead(tree, song);
    // Must come before the loop below, since readTrack assigns the names of the tracks that are
    // stored; run afterwards, it could overwrite them.
    labelTracks(song);
    for (const auto& child : tree)
        if (child.hasType(trackType))
            readTrack(child, song);
    return document;
}
