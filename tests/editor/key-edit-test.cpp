/*
 * Checks how a take's key is shown and changed: folding shifts, reading a tonic from text,
 * choosing the key to display, transposing a composed song, planning a key or tempo edit and
 * turning the plan into a job object. The tests pass hand-built take records to the keyedit
 * functions and share no state. Planning and job building belong together: a planned shift counts
 * from the first take, so the job has to name that take as its origin.
 */
#include "editor/key-edit.h"

#include <gtest/gtest.h>

namespace
{
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var returned below holds a counted reference to this object, which is deleted when the
    // last var referring to it goes.
    auto* made = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        made->setProperty(name, value);
    return juce::var(made);
}

/** A take record: the render's members, the estimate and the transcribed tempo (0: none). */
juce::var take(juce::var render, const juce::String& estimated, int bpm = 120)
{
    // A tempo of 0 leaves the transcription void instead of writing a bpm of 0, which gives the
    // planner a take without any known tempo.
    return object({ { "render", render },
                    { "estimatedKey", estimated },
                    { "transcription", bpm > 0 ? object({ { "bpm", bpm } }) : juce::var() } });
}

NoteEvent pitched(int pitch, const juce::String& patch = {})
{
    NoteEvent note;
    note.pitch = pitch;
    note.patchId = patch;
    return note;
}
} // namespace

TEST(KeyEdit, foldsShiftsIntoHalfAnOctaveEitherWay)
{
    // Results lie between -6 and 6, and both ends stay as they are. 7 becomes 7 - 12 = -5, while
    // 19 has to drop two octaves: 19 - 24 = -5.
    const std::pair<int, int> cases[] { { 0, 0 }, { 6, 6 }, { -6, -6 }, { 7, -5 }, { -7, 5 }, { -9, 3 }, { 11, -1 }, { 19, -5 } };
    for (const auto& [shift, folded] : cases)
        EXPECT_EQ(keyedit::foldSemitones(shift), folded) << shift;
}

TEST(KeyEdit, readsTheTonicBeforeTheFirstSpaceExactly)
{
    // The spelling has to match exactly: Eb gives 3, but D#, the same pitch, gives -1, as does a
    // lower-case c. A leading space leaves nothing before the first space, so that also gives -1.
    const std::pair<const char*, int> cases[] { { "C minor", 0 }, { "Eb major", 3 }, { "B", 11 }, { "F# minor", 6 },
                                                { "c minor", -1 }, { "D# minor", -1 }, { "", -1 }, { " A minor", -1 } };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(keyedit::tonicIndex(text), index) << text;
}

TEST(KeyEdit, showsTheEditedKeyThenTheEstimateThenTheRequestedKey)
{
    struct Case
    {
        juce::var info;
        const char* text;
        const char* tipStart;
    };
    // The rows go down the order of preference: an edited key hides the estimate, the estimate
    // hides the requested key, and an empty estimate lets the requested key through. An edited key
    // without a stored basis counts as estimated.
    const Case cases[] {
        { take(object({ { "edit_key", "C minor" }, { "edit_key_basis", "target" } }), "A minor"), "C minor (target)",
          "Transpose the existing beat; major/minor character stays unchanged. Key is based on the requested" },
        { take(object({ { "edit_key", "C minor" } }), "A minor"), "C minor (est.)",
          "Transpose the existing beat; major/minor character stays unchanged. Key is based on an audio estimate." },
        { take(object({ { "requested_key", "G major" } }), "A minor"), "A minor (est.)",
          "Change the tonic while preserving major/minor character; drums stay unchanged. Detected key is an estimate. "
          "Original requested key: G major" },
        { take(object({ { "requested_key", "G major" } }), ""), "G major (target)", "Audio key is uncertain." },
        { take(juce::var(), ""), "Unknown", "Audio key is uncertain." },
    };
    for (const auto& item : cases)
    {
        const auto shown = keyedit::takeKeyDisplay(item.info);
        EXPECT_EQ(shown.text, item.text);
        EXPECT_TRUE(shown.tooltip.startsWith(item.tipStart)) << shown.tooltip;
    }
}

TEST(KeyEdit, movesAComposedSongsPitchedNotesAndRisersButNotItsDrums)
{
    Arrangement song;
    // Moving the root from 11 to 0 shifts notes by the plain difference of -11, as 72 to 61 shows.
    // Folding that shift would have given +1 instead.
    song.rootNote = 11;
    auto& melody = song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))];
    melody.notes = { pitched(5), pitched(72) };
    song.tracks[static_cast<size_t>(trackIndex(TrackId::Kick))].notes = { pitched(36) };
    song.tracks[static_cast<size_t>(trackIndex(TrackId::FxSamples))].notes = { pitched(60, "FX Riser 2"), pitched(60, "FX Impact") };
    // Both parts share this pointer, so the checks can tell by identity which one kept its
    // rendered sound: the transposed bass part loses it, the riser part keeps it although its note
    // moves too.
    const auto rendered = std::make_shared<const RenderedInstrument>();
    PatternPart keys;
    keys.notes = { pitched(64) };
    keys.instrument = rendered;
    song.parts(TrackId::Bass).push_back(keys);
    PatternPart riser;
    riser.notes = { pitched(70, "FX Riser") };
    riser.instrument = rendered;
    song.parts(TrackId::FxSamples).push_back(riser);
    PatternPart lead;
    lead.notes = { pitched(80) };
    song.melodicParts.push_back(lead);

    keyedit::transposeSong(song, 0);

    EXPECT_EQ(song.rootNote, 0);
    EXPECT_EQ(melody.notes[0].pitch, 0) << "5 - 11 stays at the lowest pitch";
    EXPECT_EQ(melody.notes[1].pitch, 61);
    EXPECT_EQ(song.tracks[static_cast<size_t>(trackIndex(TrackId::Kick))].notes[0].pitch, 36);
    const auto& fx = song.tracks[static_cast<size_t>(trackIndex(TrackId::FxSamples))].notes;
    EXPECT_EQ(fx[0].pitch, 49);
    EXPECT_EQ(fx[1].pitch, 60);
    EXPECT_EQ(song.parts(TrackId::Bass)[0].notes[0].pitch, 53);
    EXPECT_EQ(song.parts(TrackId::Bass)[0].instrument, nullptr);
    EXPECT_EQ(song.parts(TrackId::FxSamples)[0].notes[0].pitch, 59);
    EXPECT_EQ(song.parts(TrackId::FxSamples)[0].instrument, rendered);
    EXPECT_EQ(song.melodicParts[0].notes[0].pitch, 69);
}

TEST(KeyEdit, plansKeyChangesAsFoldedShiftsFromTheOriginsKey)
{
    struct Case
    {
        juce::var info;
        int bpm;
        // The wanted tonic from 0 to 11, where -1 leaves the key alone.
        int keyIndex;
        keyedit::KeyTempoEdit::Outcome outcome;
        int semitones;
        const char* key;
        const char* basis;
        int writtenBpm;
    };
    using Outcome = keyedit::KeyTempoEdit::Outcome;
    const auto estimatedA = take(juce::var(), "A minor");
    // The shift adds up across edits before it is folded. A (9) to C (0) is -9, folded to 3; from
    // there to Eb is 3 more, making 6; one further to E makes 7, folded to -5. The stored
    // edit_semitones carries the sum from one edit to the next.
    const Case cases[] {
        { estimatedA, 120, 0, Outcome::start, 3, "C minor", "estimate", 120 },
        { take(object({ { "edit_key", "C minor" }, { "edit_semitones", 3 } }), "A minor"), 120, 3, Outcome::start, 6,
          "Eb minor", "estimate", 120 },
        { take(object({ { "edit_key", "Eb minor" }, { "edit_semitones", 6 } }), "A minor"), 120, 4, Outcome::start, -5,
          "E minor", "estimate", 120 },
        { take(object({ { "requested_key", "F major" } }), ""), 120, 7, Outcome::start, 2, "G major", "target", 120 },
        // A tempo-only edit keeps the key and shift; a requested tempo stays in the slider's range.
        { take(object({ { "edit_key", "C minor" }, { "edit_semitones", 3 } }), "A minor"), 250, -1, Outcome::start, 3,
          "C minor", "estimate", 200 },
        { estimatedA, 30, -1, Outcome::start, 0, "A minor", "estimate", 60 },
        // A key-only edit keeps the take's own tempo, even beyond that range.
        { take(juce::var(), "A minor", 230), 230, 0, Outcome::start, 3, "C minor", "estimate", 230 },
        { estimatedA, 120, 9, Outcome::unchanged, 0, "", "", 0 },
        { estimatedA, 120, -1, Outcome::unchanged, 0, "", "", 0 },
        { take(juce::var(), "A minor", 0), 120, -1, Outcome::unchanged, 0, "", "", 0 },
        { take(juce::var(), ""), 120, 2, Outcome::keyUnknown, 0, "", "", 0 },
        { take(juce::var(), ""), 140, -1, Outcome::start, 0, "", "target", 140 },
    };
    for (size_t row = 0; row < std::size(cases); ++row)
    {
        const auto& item = cases[row];
        const auto edit = keyedit::planKeyTempoEdit(item.info, item.bpm, item.keyIndex);
        ASSERT_EQ(edit.outcome, item.outcome) << "row " << row;
        // Rows that start no edit stop here, so their remaining columns are not compared.
        if (edit.outcome != Outcome::start)
            continue;
        EXPECT_EQ(edit.semitones, item.semitones) << "row " << row;
        EXPECT_EQ(edit.key, item.key) << "row " << row;
        EXPECT_EQ(edit.basis, item.basis) << "row " << row;
        EXPECT_EQ(edit.bpm, item.writtenBpm) << "row " << row;
    }
}

TEST(KeyEdit, anEditOfAnEditPointsAtTheFirstTake)
{
    keyedit::KeyTempoEdit edit;
    edit.bpm = 90;
    edit.semitones = -2;
    edit.key = "D major";
    edit.basis = "target";
    const auto first = keyedit::editJobObject(edit, take(juce::var(), "E major"), "/takes/a", "Night");
    // The comparison is on the whole text, so the order in which the job's members are set matters
    // as well as their values.
    EXPECT_EQ(juce::JSON::toString(first, true),
              R"({"origin": "/takes/a", "bpm": 90, "semitones": -2, "key": "D major", "key_basis": "target", "export_name": "Night"})");
    // A take that already carries edit_origin passes it on, and the folder given here is ignored.
    const auto second = keyedit::editJobObject(edit, take(object({ { "edit_origin", "/takes/first" } }), ""), "/takes/b", "");
    EXPECT_EQ(second["origin"].toString(), "/takes/first");
}
