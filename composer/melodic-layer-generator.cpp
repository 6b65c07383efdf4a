/*
 * Fills the MELODY track and its parts with a song's notes. A style tag can hand the whole job to
 * a separate melody writer; otherwise the song's own parts, or one default lead, go to the
 * performance engine or through a recipe for each role, bar by bar. Both part routes end with
 * small random velocity changes and store the same parts in song.melodicParts and
 * song.parts(TrackId::Melody). The generator state runs through planning, recipes and humanising
 * in a fixed order, so an added or moved draw changes the notes that follow.
 */
#include "composer/melodic-layer-generator.h"

#include "genres/composition-records.h"
#include "genres/genre-profile-files.h"
#include "genres/genre-router.h"
#include "genres/genre-vocabulary.h"
#include "genres/layer-plan.h"
#include "genres/style-profile-id.h"
#include "performers/performance-engine.h"
#include "performers/performance-events.h"
#include "composer/chord-layer-recipes.h"
#include "composer/family-words.h"
#include "composer/line-layer-recipes.h"
#include "composer/melodic-motif.h"
#include "composer/melodic-notes.h"
#include "composer/style-tag-melodies.h"
#include "composer/track-builder.h"
#include "song/seeded-random.h"
#include "sounds/preset-catalogue.h"

#include <algorithm>

namespace
{
constexpr float kDefaultMelodicGain = 0.88f;
constexpr int kStepsPerBar = 16;
constexpr int kFallbackVelocity = 70;

using BarRecipe = void (*)(MelodicWriter&, const ParsedStyle&, const MelodicSongPlan&, const MelodicLayer&,
                           const MelodicBar&);

struct RoleRecipe
{
    const char* roleWord;
    BarRecipe play;
};

// The array size must match the rows: with fewer than eight, the remaining entries would hold null
// pointers.
constexpr std::array<RoleRecipe, 8> kRoleRecipes { {
    { "pad", playPadBar },
    { "piano", playPianoBar },
    { "guitar", playGuitarBar },
    { "strings", playStringsBar },
    { "lead", playLeadBar },
    { "counter", playCounterBar },
    { "arp", playArpBar },
    { "bells", playBellsBar },
} };

// Matches the whole word, case included. A null result is the normal answer for an unlisted role
// and makes writeLayerRecipes use playFallbackBar.
BarRecipe recipeFor(const juce::String& roleWord)
{
    for (const auto& row : kRoleRecipes)
        if (roleWord == row.roleWord)
            return row.play;
    return nullptr;
}

// A role outside the recipe table still sounds the bar's chord root once, an octave up.
void playFallbackBar(MelodicWriter& writer, const ParsedStyle&, const MelodicSongPlan&, const MelodicLayer&,
                     const MelodicBar& bar)
{
    // With 480 ticks to the quarter, bar 2 starts at 16 * 2 * 120 = 3840 and the note lasts 480.
    addMelodicNote(writer.parts, writer.track, writer.partIndex, kStepsPerBar * bar.index * writer.step(), writer.ppq,
                   bar.tones[0] + 12, kFallbackVelocity);
}

bool compsTheBar(const MelodicSongPlan& plan, const PatternPart& part, LayerRole role)
{
    // These three role words are ruled out before the layer role is looked at, so a lead in an
    // Accent layer still plays its own recipe.
    if (!plan.performerGenre || isOneOf(part.role, { "lead", "counter", "arp" }))
        return false;
    return isOneOf(part.role, { "pad", "piano", "strings", "guitar", "bells" }) || role == Bed || role == ChordBed
        || role == Texture || role == Accent;
}

// The lambdas hold a reference to the records, so the returned services must not outlive them.
PerformanceEngineServices performanceServices(CompositionRecords& records)
{
    PerformanceEngineServices services;
    services.engineEnabled = [&records](const ParsedStyle& style)
    { return performanceEngineEnabled(style, records.listening, records.lastGenreRoute); };
    services.routeAndTrace = [&records](const ParsedStyle& style)
    {
        traceGenreRoute(routeGenre(style.profileId, style.family, style.darkPocket, records.lastGenreRoute),
                        records.lastGenreRoute);
    };
    services.voiceKind = [](const juce::String& presetId) { return findPresetRecord(presetId)->voiceKind; };
    return services;
}

void refillMelodyTrack(Arrangement& song, TrackPattern& track)
{
    track.notes.clear();
    for (const auto& part : song.melodicParts)
        track.notes.insert(track.notes.end(), part.notes.begin(), part.notes.end());
}

int nudgedVelocity(int velocity, uint64_t& state, int range)
{
    // A range of 8 adds -8 to +8: below(17) gives 0 to 16, less 8. The floor of 1 matters because
    // MIDI reads a note-on with velocity 0 as a note-off.
    return std::clamp(velocity + rng::below(state, 2 * range + 1) - range, 1, 127);
}

void handOffToPerformers(Arrangement& song, const ParsedStyle& style, uint64_t& state, std::vector<PatternPart> parts,
                         CompositionRecords& records)
{
    song.melodicParts = std::move(parts);
    TrackPattern& track = findTrack(song, TrackId::Melody);
    track.notes.clear();
    runPerformanceEngine(song, style, state, performanceServices(records), records);
    for (auto& part : song.melodicParts)
        for (auto& note : part.notes)
            note.vel = nudgedVelocity(note.vel, state, 3);
    // Comes after the nudges so that the track copies carry the final velocities.
    refillMelodyTrack(song, track);
    song.parts(TrackId::Melody) = song.melodicParts;
}

// Settles once per song what the layers share. The rhythm is chosen before the contour and each
// may take a draw, so swapping the two calls could give the same seed a different song.
MelodicSongPlan planSong(const Arrangement& song, const ParsedStyle& style, uint64_t& state,
                         const ListeningSwitches& switches)
{
    MelodicSongPlan plan;
    plan.rhythmIndex = motifRhythmIndex(style, state);
    plan.motif = motifRhythmTable[static_cast<size_t>(plan.rhythmIndex)];
    plan.answer = answerRhythm(style, plan.rhythmIndex);
    plan.contour = motifContourTable[static_cast<size_t>(motifContourIndex(style, state))];
    plan.baseOctave = motifBaseOctave(style);
    plan.performerGenre = isPerformerGenre(style.family) && !isCountryFamily(style.family);
    plan.defaults = melodicProfileDefaults(loadGenreProfile(styleProfileId(style)), switches);
    plan.rootNote = song.rootNote;
    plan.scaleIndex = style.scaleIndex;
    return plan;
}

MelodicLayer planLayer(const PatternPart& part, int index, const ParsedStyle& style, const MelodicSongPlan& plan,
                       int rootNote)
{
    // Returns a fresh layer, so it has to run before the other fields are set.
    MelodicLayer layer = layerForDensity(part.density, plan.defaults.weights[0]);
    layer.layerRole = layerRoleOfPart(part, index);
    layer.articulation = articulationFor(part.role, part.instId, findPresetRecord(part.instId)->voiceKind, style.family,
                                         layer.layerRole);
    // Only the name is replaced; the rest of the articulation stays as articulationFor chose it.
    if (part.family.isNotEmpty())
        layer.articulation.name = part.family;
    layer.registerBase = rootNote + 48 + part.registerShift;
    return layer;
}

// Runs once all parts are written. A running position pairs each part note with its track copy,
// which relies on both lists having been filled in the same order, part after part. The two copies
// take separate velocity draws, while a moved guitar onset is written to both.
void humanise(Arrangement& song, TrackPattern& track, std::vector<PatternPart>& parts, uint64_t& state)
{
    for (auto& note : track.notes)
        note.vel = nudgedVelocity(note.vel, state, 9);
    size_t position = 0;
    for (auto& part : parts)
    {
        const bool guitar = part.role == "guitar";
        for (auto& note : part.notes)
        {
            note.vel = nudgedVelocity(note.vel, state, 8);
            if (guitar)
            {
                // Shifts by -2 to +2 ticks but not before the song start: 1 with a shift of -2
                // becomes 0.
                note.start = std::max(0, note.start + rng::below(state, 5) - 2);
                if (position < track.notes.size())
                    track.notes[position].start = note.start;
            }
            // Counts notes of every role, or a guitar part after a piano part would move the
            // piano's track notes.
            ++position;
        }
    }
    // The copy must precede the move below, which gives up the contents of parts.
    song.melodicParts = parts;
    song.parts(TrackId::Melody) = std::move(parts);
}

void writeLayerRecipes(Arrangement& song, const ParsedStyle& style, uint64_t& state, std::vector<PatternPart> parts,
                       const ListeningSwitches& switches)
{
    TrackPattern& track = findTrack(song, TrackId::Melody);
    // The humaniser pairs track and part notes by position, so both start empty.
    track.notes.clear();
    for (auto& part : parts)
        part.notes.clear();

    // One plan serves all parts without a reset, so compingTop can carry over from one part to the
    // next.
    MelodicSongPlan plan = planSong(song, style, state, switches);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const int index = static_cast<int>(i);
        const MelodicLayer layer = planLayer(parts[i], index, style, plan, song.rootNote);
        MelodicWriter writer { parts, track, index, state, song.ppq, style.swing };
        const bool comps = compsTheBar(plan, parts[i], layer.layerRole);
        const BarRecipe recipe = recipeFor(parts[i].role);
        // Finishing all bars of one part before the next gives the track the order humanise needs.
        for (int b = 0; b < song.bars; ++b)
        {
            const MelodicBar bar = melodicBarOf(style, plan, layer.registerBase, b);
            if (comps)
                playChordCompingBar(writer, style, plan, layer, bar);
            else
                (recipe != nullptr ? recipe : playFallbackBar)(writer, style, plan, layer, bar);
        }
    }
    humanise(song, track, parts, state);
}
} // namespace

PatternPart defaultMelodicPart(const ParsedStyle& style)
{
    PatternPart part;
    part.instId = style.melodyPatchId;
    part.name = style.melodyPatchName;
    part.role = "lead";
    part.gain = kDefaultMelodicGain;
    part.density = kDefaultPartDensity;
    part.registerShift = 0;
    part.colour = kDefaultPartColour;
    return part;
}

void generateMelodicLayers(Arrangement& song, const ParsedStyle& style, uint64_t& randomState, CompositionRecords& records)
{
    // Tested before the general tag check, which would accept these tags too. Neither tag route
    // receives randomState, so the caller's generator stays where it was.
    if (style.family == "trap" && style.styleTag.startsWith("trap-"))
    {
        writeTrapHook(song, style);
        return;
    }
    if (style.styleTag.isNotEmpty() && !isOneOf(style.family, { "country", "folk", "americana" }))
    {
        writeStyleTagMelody(song, style);
        return;
    }

    std::vector<PatternPart> parts = song.melodicParts;
    if (parts.empty())
        parts.push_back(defaultMelodicPart(style));

    if (performanceEngineEnabled(style, records.listening, records.lastGenreRoute))
        handOffToPerformers(song, style, randomState, std::move(parts), records);
    else
        writeLayerRecipes(song, style, randomState, std::move(parts), records.listening);
    // Recipes and performers may place an onset past the last bar. Dropping those notes only
    // after every draw has been made keeps the rest of the song as its seed made it.
    dropMelodicNotesPastTheSongEnd(song, findTrack(song, TrackId::Melody));
}
