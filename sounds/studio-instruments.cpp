/*
 * Moves an arrangement's melodic parts and its live-band bass onto SoundFont or modal presets
 * where the rules find one. Each melodic part goes through an early and then a later set of rules,
 * which read only the song's seed and family and the part's position and instrument, so no random
 * draws are made. A pick is dropped when an earlier part already holds that preset or when a
 * needed SoundFont is not installed, and the part then keeps its instrument. Parts come first,
 * then the bass, and the song's melody patch and sound summary are refreshed last from the
 * finished parts.
 */
#include "sounds/studio-instruments.h"

#include "common/paths.h"
#include "common/regular-file.h"
#include "instruments/sf2-file.h"
#include "sounds/melody-track.h"
#include "sounds/preset-catalogue.h"

#include <algorithm>
#include <array>
#include <set>

namespace
{

// The note bounds are inclusive. They must span at least twelve notes, because foldIntoRange moves
// by octaves and could otherwise step over the range; the narrowest row, 26 to 45, holds twenty.
struct StudioInstrument
{
    const char* id;
    const char* file;
    int lowest;
    int highest;
};

constexpr std::array<StudioInstrument, 14> kStudioInstruments { {
    { "studio-grand", "studio-grand.sf2", 20, 109 },
    { "studio-steel", "steel-guitar.sf2", 39, 85 },
    { "studio-clean", "clean-electric.sf2", 35, 86 },
    { "studio-distorted", "distorted-electric.sf2", 35, 86 },
    { "studio-surge", "surge-lead.sf2", 21, 108 },
    { "studio-fifths", "fifths-lead.sf2", 33, 101 },
    { "studio-choir", "choir-pad.sf2", 33, 108 },
    { "studio-sweep", "sweep-pad.sf2", 33, 96 },
    { "studio-fm-electric", "fm-electric.sf2", 27, 98 },
    { "studio-kalimba", "kalimba.sf2", 48, 84 },
    { "studio-finger-bass", "finger-bass.sf2", 26, 45 },
    { "studio-synth-strings", "synth-strings.sf2", 24, 100 },
    { "studio-organ", "drawbar-organ.sf2", 33, 98 },
    { "studio-tenor-sax", "tenor-sax.sf2", 43, 89 },
} };

constexpr std::array<const char*, 3> kModalPresets { "modal-wood", "modal-glass", "modal-metal" };

constexpr int kElectricPianoVoice = 5;
constexpr int kMalletVoice = 7;
constexpr int kPadVoice = 9;
constexpr int kGuitarVoice = 10;
constexpr int kBowedVoice = 11;
constexpr int kAcousticPianoVoice = 12;

// Marks "no window fits". It must differ from the real shifts 0, -12 and 12.
constexpr int kNoShift = 1000;

constexpr const char* kFingerBassId = "studio-finger-bass";
constexpr const char* kFingerBassName = "Fingered Electric Bass";

// Returns null for modal presets too, which is how assignMelodicParts knows that they need no
// SoundFont file.
const StudioInstrument* findStudioInstrument(const juce::String& id)
{
    for (const StudioInstrument& instrument : kStudioInstruments)
        if (id == instrument.id)
            return &instrument;
    return nullptr;
}

template <size_t N>
bool oneOf(const juce::String& text, const std::array<const char*, N>& words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == word; });
}

// The disk is asked on each call, so a font added or removed between two runs is noticed. The font
// reader's size limit also applies.
bool soundFontInstalled(const juce::String& fileName)
{
    return regularfile::isRegularFileWithin(studioInstrumentsFolder().getChildFile(fileName), sf2::kLargestFontFileBytes);
}

// The facts are copied before applyChoice rewrites the part, so the rules see the instrument that
// the part came with. Index 0 is the part that gives the song its melody patch.
struct PartFacts
{
    int index = 0;
    juce::String id;
    int voiceKind = 0;
    const char* category = "";
    uint32_t seed = 0;
    juce::String family;
    bool modalCandidate = false;
};

bool isGuitar(const PartFacts& part)
{
    return part.voiceKind == kGuitarVoice || categoryContains(part.category, "guitar");
}

bool isKeyboard(const PartFacts& part)
{
    return part.voiceKind == kElectricPianoVoice || part.voiceKind == kAcousticPianoVoice
        || categoryContains(part.category, "piano") || categoryContains(part.category, "keys");
}

// Rules 1..4 decide before the modal rule; a modal candidate keeps their choice without a file.
juce::String earlyChoice(const PartFacts& part)
{
    const uint32_t s = part.seed;
    if (part.index == 0 && part.family == "jazz" && s % 4 == 0)
        return "studio-tenor-sax";
    // Remainder 3 falls through, which keeps the index within the three entries. Seed 6 gives 6 %
    // 4 = 2, studio-fm-electric.
    if (part.index == 0 && part.family == "gospel" && s % 4 <= 2)
    {
        static constexpr std::array<const char*, 3> kGospelLeads { "studio-organ", "studio-grand", "studio-fm-electric" };
        return kGospelLeads[s % 4];
    }
    if (part.family == "gospel" && part.id == "organ-rnb-swell")
        return "studio-organ";
    // Adding the index makes neighbouring guitars differ: with an even seed part 0 is distorted
    // and part 1 clean, so the second is not refused as a duplicate. The nylon guitar is left to
    // laterChoice, where rock leads to studio-steel.
    if (part.family == "rock" && isGuitar(part) && part.id != "gtr-nylon")
        return (s + static_cast<uint32_t>(part.index)) % 2 == 0 ? "studio-distorted" : "studio-clean";
    return {};
}

// Reached only when earlyChoice returned nothing. The first rule that returns wins, so the order
// of the tests is part of the result.
juce::String laterChoice(const PartFacts& part)
{
    const uint32_t s = part.seed;
    const uint32_t si = s + static_cast<uint32_t>(part.index);
    // Dividing by 32 brings in higher bits of the seed, since the low bits already decided that
    // the part is a candidate. Seed 33 at index 0 gives (0 + 1) % 3 = 1, modal-glass.
    if (part.modalCandidate)
        return kModalPresets[(static_cast<uint32_t>(part.index) + s / 32) % 3];
    if (isKeyboard(part))
    {
        // An electric piano with an odd sum does not return here; it goes on to the rules below
        // and keeps its own sound if none fits. The same holds for a trap keyboard other than
        // pno-grand when the seed is not a multiple of 3.
        if (part.voiceKind == kElectricPianoVoice)
        {
            if (si % 2 == 0)
                return "studio-fm-electric";
        }
        else if (part.id == "pno-grand" || part.family != "trap" || s % 3 == 0)
            return "studio-grand";
    }
    if (isGuitar(part))
    {
        static constexpr std::array<const char*, 5> kCleanFamilies { "rnb", "funk", "jazz", "pop", "trap" };
        return oneOf(part.family, kCleanFamilies) ? "studio-clean" : "studio-steel";
    }
    static constexpr std::array<const char*, 2> kKalimbaFamilies { "afrobeats", "amapiano" };
    if (part.index == 0 && oneOf(part.family, kKalimbaFamilies) && s % 2 == 0)
        return "studio-kalimba";
    // The category is a plain character pointer, so it is wrapped in a String to compare the text
    // instead of the addresses.
    if (juce::String(part.category) == "strings" && part.voiceKind == kBowedVoice && part.family != "trap" && s % 2 == 0)
        return "studio-synth-strings";
    static constexpr std::array<const char*, 5> kLeadSynthFamilies { "edm", "house", "ukg", "dnb", "jersey" };
    if (part.index == 0 && oneOf(part.family, kLeadSynthFamilies))
        return s % 2 == 0 ? "studio-fifths" : "studio-surge";
    // In trap the first two parts keep their pads; from index 2 on they are replaced as in other
    // families.
    if (part.voiceKind == kPadVoice && !(part.index <= 1 && part.family == "trap"))
        return s % 2 == 0 ? "studio-sweep" : "studio-choir";
    return {};
}

// The choice must have a record in the catalogue, which supplies the display name. Part and notes
// each carry the preset id and have to change together.
void applyChoice(PatternPart& part, const juce::String& choice)
{
    part.instId = choice;
    part.name = findPresetRecord(choice)->displayName;
    // Modal presets have no row in the studio table, so their range is 0 to 127 and ordinary
    // pitches stay put.
    const NoteRange range = studioNoteRange(choice);
    for (NoteEvent& note : part.notes)
    {
        note.patchId = choice;
        note.pitch = foldIntoRange(note.pitch, range);
    }
}

void assignMelodicParts(Arrangement& song)
{
    // Holds the final preset of each part handled so far, including those left unchanged, so that
    // a later part cannot double one of them.
    std::set<juce::String> used;
    for (size_t i = 0; i < song.melodicParts.size(); ++i)
    {
        PatternPart& part = song.melodicParts[i];
        const InstSpec* record = findPresetRecord(part.instId);
        PartFacts facts;
        facts.index = static_cast<int>(i);
        facts.id = part.instId;
        facts.voiceKind = record->voiceKind;
        facts.category = record->category;
        // The rules take remainders of the seed, and the unsigned type keeps these from going
        // negative.
        facts.seed = static_cast<uint32_t>(song.seed);
        facts.family = song.family;
        facts.modalCandidate = facts.voiceKind == kMalletVoice && (facts.seed + static_cast<uint32_t>(i)) % 4 == 1;

        juce::String choice = earlyChoice(facts);
        if (choice.isEmpty())
            choice = laterChoice(facts);

        // A refused pick is not replaced by a second choice.
        bool accepted = choice.isNotEmpty() && used.count(choice) == 0;
        // A modal candidate keeps a studio choice of the early rules without the file test.
        if (accepted && findStudioInstrument(choice) != nullptr && !facts.modalCandidate)
            accepted = soundFontInstalled(studioSoundFontFile(choice));
        if (accepted)
            applyChoice(part, choice);
        used.insert(part.instId);
    }
}

// The whole line has to fit one window, so that a single octave shift keeps its shape. Notes from
// 40 to 50 miss the first window, fit 38 to 57 and move by -12 to 28 to 38. An empty list would
// fit the first window, but the caller turns it away earlier.
int fingerBassShift(const std::vector<NoteEvent>& notes)
{
    struct Window
    {
        int low, high, shift;
    };
    // Each window is the finger bass range 26 to 45 moved against its shift, so these numbers must
    // follow that preset's row. The unshifted window comes first and is preferred.
    static constexpr std::array<Window, 3> kWindows { { { 26, 45, 0 }, { 38, 57, -12 }, { 14, 33, 12 } } };
    for (const Window& window : kWindows)
        if (std::all_of(notes.begin(), notes.end(), [&](const NoteEvent& n) { return n.pitch >= window.low && n.pitch <= window.high; }))
            return window.shift;
    return kNoShift;
}

void moveToFingerBass(std::vector<NoteEvent>& notes, int shift)
{
    for (NoteEvent& note : notes)
    {
        note.patchId = kFingerBassId;
        note.pitch += shift;
        // The slide moves with the pitch to keep the interval between them; negative values are
        // left as they are.
        if (note.slide >= 0.0f)
            note.slide += static_cast<float>(shift);
    }
}

// All tests come before the first write, so the bass is either moved completely or not touched.
// Only even seeds qualify.
void assignFingerBass(Arrangement& song)
{
    static constexpr std::array<const char*, 7> kLiveBandFamilies { "country", "rock", "funk", "jazz", "gospel", "rnb", "pop" };
    if (song.uses808 || !oneOf(song.family, kLiveBandFamilies) || static_cast<uint32_t>(song.seed) % 2 != 0)
        return;
    if (!soundFontInstalled(studioSoundFontFile(kFingerBassId)))
        return;
    TrackPattern* bass = nullptr;
    for (TrackPattern& track : song.tracks)
        if (track.id == TrackId::Bass)
        {
            bass = &track;
            break;
        }
    if (bass == nullptr || bass->notes.empty())
        return;
    // The shift is measured on the track alone and then used for the bass parts as well, which
    // keeps both at the same octave.
    const int shift = fingerBassShift(bass->notes);
    if (shift == kNoShift)
        return;
    song.bassPatchId = kFingerBassId;
    song.bassPatchName = kFingerBassName;
    moveToFingerBass(bass->notes, shift);
    for (PatternPart& part : song.parts(TrackId::Bass))
    {
        part.instId = kFingerBassId;
        part.name = kFingerBassName;
        moveToFingerBass(part.notes, shift);
    }
}

} // namespace

NoteRange studioNoteRange(const juce::String& presetId)
{
    if (const StudioInstrument* instrument = findStudioInstrument(presetId))
        return { instrument->lowest, instrument->highest };
    return {};
}

juce::String studioSoundFontFile(const juce::String& presetId)
{
    if (const StudioInstrument* instrument = findStudioInstrument(presetId))
        return instrument->file;
    return {};
}

juce::File studioInstrumentsFolder()
{
    return paths::studioDocumentsFolder().getChildFile("Instruments");
}

int foldIntoRange(int pitch, NoteRange range)
{
    // Adding 11 before dividing rounds up to whole octaves. For the range 26 to 45, pitch 20 is 6
    // short, (6 + 11) / 12 = 1, and becomes 32; pitch 50 becomes 38 in the step below.
    if (pitch < range.lowest)
        pitch += 12 * ((range.lowest - pitch + 11) / 12);
    if (pitch > range.highest)
        pitch -= 12 * ((pitch - range.highest + 11) / 12);
    return pitch;
}

void assignStudioInstruments(Arrangement& song)
{
    assignMelodicParts(song);
    assignFingerBass(song);
    // Has to follow both assignments, when patches and pitches are final.
    rebuildMelodyTrack(song);
    // Without melodic parts the song keeps its old melody patch, while the summary below becomes
    // empty.
    if (!song.melodicParts.empty())
    {
        song.melodyPatchId = song.melodicParts.front().instId;
        song.melodyPatchName = song.melodicParts.front().name;
    }
    juce::StringArray names;
    for (const PatternPart& part : song.melodicParts)
        names.add(part.name);
    song.soundSummary = names.joinIntoString(" + ");
}
