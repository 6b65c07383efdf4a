/*
 * Works on two kinds of music. A composed song is transposed in place, note by note, while a
 * neural take is only described: its record is read, an edit is planned from it, and the plan
 * becomes a job object. The planned shift is a running total counted from the take's origin, so
 * repeated edits add up instead of stacking on already shifted audio.
 */
#include "editor/key-edit.h"

#include "common/json-values.h"
#include "neural/take-arrangement.h"

#include <algorithm>

namespace keyedit
{
namespace
{
constexpr const char* kRiserPatch = "FX Riser";
constexpr int kHighestPitch = 127;

// Pitches are clamped, not wrapped: 126 shifted by 3 becomes 127, and shifting back by 3 then
// gives 124. With risersOnly set, notes of other patches keep their pitch.
void shiftNotes(std::vector<NoteEvent>& notes, int shift, bool risersOnly)
{
    for (auto& note : notes)
        if (!risersOnly || note.patchId.contains(kRiserPatch))
            note.pitch = std::clamp(note.pitch + shift, 0, kHighestPitch);
}

juce::String textOf(const juce::var& value)
{
    return value.isVoid() ? juce::String() : value.toString();
}
} // namespace

int tonicIndex(const juce::String& keyText)
{
    // The match is exact and case sensitive: "F# minor" yields "F#" and index 6, a bare "C" yields
    // 0, and "Db" yields -1 because the table spells that tonic "C#".
    const auto tonic = keyText.upToFirstOccurrenceOf(" ", false, false);
    const auto found = std::find_if(kKeyNames.begin(), kKeyNames.end(),
                                    [&tonic](const char* name) { return tonic == name; });
    return found == kKeyNames.end() ? -1 : static_cast<int>(found - kKeyNames.begin());
}

int foldSemitones(int semitones)
{
    // Both ends stay as they are, so 6 and -6 are not merged; 7 becomes -5 and -8 becomes 4.
    while (semitones > 6)
        semitones -= 12;
    while (semitones < -6)
        semitones += 12;
    return semitones;
}

// The first key found wins: the edited one, then the estimate, then the requested one. The suffix
// tells the user how far to trust it.
KeyDisplay takeKeyDisplay(const juce::var& takeInfo)
{
    const auto& render = takeInfo["render"];
    const auto estimated = textOf(takeInfo["estimatedKey"]);
    const auto requested = textOf(render["requested_key"]);
    const auto edited = textOf(render["edit_key"]);
    if (edited.isNotEmpty())
    {
        const bool target = render.getProperty("edit_key_basis", "estimate").toString() == "target";
        return { edited + (target ? " (target)" : " (est.)"),
                 juce::String("Transpose the existing beat; major/minor character stays unchanged. ")
                     + (target ? "Key is based on the requested original key, not a confident detection."
                               : "Key is based on an audio estimate.") };
    }
    if (estimated.isNotEmpty())
        return { estimated + " (est.)",
                 "Change the tonic while preserving major/minor character; drums stay unchanged. Detected key is an "
                 "estimate. Original requested key: "
                     + requested };
    return { requested.isNotEmpty() ? requested + " (target)" : juce::String("Unknown"),
             "Audio key is uncertain. Target is the key requested for generation, not a detected key." };
}

void transposeSong(Arrangement& song, int newRoot)
{
    // The sign follows the root numbers: from root 9 to root 0 the shift is -9, not +3.
    const int shift = newRoot - song.rootNote;
    for (const auto track : { TrackId::Eight08s, TrackId::Bass, TrackId::Melody })
    {
        shiftNotes(song.tracks[static_cast<size_t>(trackIndex(track))].notes, shift, false);
        for (auto& part : song.parts(track))
        {
            shiftNotes(part.notes, shift, false);
            // A rendered sound plays the old pitches, so it no longer fits the part.
            part.instrument.reset();
        }
    }
    for (auto& part : song.melodicParts)
        shiftNotes(part.notes, shift, false);
    // This track also holds unpitched effects, so only notes whose patch name contains the riser
    // patch move.
    shiftNotes(song.tracks[static_cast<size_t>(trackIndex(TrackId::FxSamples))].notes, shift, true);
    for (auto& part : song.parts(TrackId::FxSamples))
        shiftNotes(part.notes, shift, true);
    // Storing the new root makes a second call with the same root shift by 0.
    song.rootNote = newRoot;
}

int takeTempo(const juce::var& takeInfo)
{
    return arrangementFromNeuralTake(takeInfo).bpm;
}

KeyTempoEdit planKeyTempoEdit(const juce::var& takeInfo, int bpm, int keyIndex)
{
    const auto& render = takeInfo["render"];
    KeyTempoEdit edit;
    // After an earlier edit the edited key is the current one, since the estimate describes the
    // audio before that edit.
    auto current = render.hasProperty("edit_key") ? textOf(render["edit_key"]) : textOf(takeInfo["estimatedKey"]);
    edit.basis = render.getProperty("edit_key_basis", "estimate").toString();
    if (current.isEmpty())
    {
        // With neither an edited nor an estimated key, the requested key stands in, and the basis
        // records that it was asked for, not heard.
        current = textOf(render["requested_key"]);
        edit.basis = "target";
    }
    const int currentIndex = tonicIndex(current);
    const int ownBpm = takeTempo(takeInfo);
    if (bpm == ownBpm && (keyIndex < 0 || keyIndex == currentIndex))
    {
        // Only the outcome and the basis are filled in here; bpm, semitones and key keep their
        // defaults and do not describe the take.
        edit.outcome = KeyTempoEdit::Outcome::unchanged;
        return edit;
    }
    // A key-only edit keeps the take's tempo even where it lies beyond what a user may ask for.
    edit.bpm = bpm == ownBpm ? ownBpm : std::clamp(bpm, kSlowestEditBpm, kFastestEditBpm);
    // Starts from the shift already applied, so a tempo-only edit keeps the earlier transposition.
    edit.semitones = jsonvalues::toInt(render["edit_semitones"], 0);
    edit.key = current;
    if (keyIndex >= 0)
    {
        if (currentIndex < 0)
        {
            edit.outcome = KeyTempoEdit::Outcome::keyUnknown;
            return edit;
        }
        // Only the tonic is replaced; text without "minor" reads as major.
        edit.key = juce::String(kKeyNames[static_cast<size_t>(keyIndex % 12)])
                   + (current.contains("minor") ? " minor" : " major");
        // Example: a take in A was moved up 5 to D (index 2), and G (index 7) is now asked for. 5
        // + 7 - 2 = 10 folds to -2, which is A down to G.
        edit.semitones = foldSemitones(edit.semitones + keyIndex % 12 - currentIndex);
    }
    return edit;
}

juce::var editJobObject(const KeyTempoEdit& edit, const juce::var& takeInfo, const juce::String& takeFolder,
                        const juce::String& exportName)
{
    const auto& render = takeInfo["render"];
    auto* job = new juce::DynamicObject();
    // An edit of an edited take names the first origin again, not the edited folder, because the
    // semitones are counted from that origin.
    job->setProperty("origin", render.hasProperty("edit_origin") ? render["edit_origin"].toString() : takeFolder);
    job->setProperty("bpm", edit.bpm);
    job->setProperty("semitones", edit.semitones);
    job->setProperty("key", edit.key);
    job->setProperty("key_basis", edit.basis);
    job->setProperty("export_name", exportName);
    return juce::var(job);
}
} // namespace keyedit
