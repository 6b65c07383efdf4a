/*
 * Takes the melodic layers from plan to notes. runPerformanceEngine builds the layer and phrase
 * plans, lets the chosen performer describe each part as events, gathers them and only then writes
 * them as notes into the parts and the Melody track. The bar anchors pass the lead's pitches on to
 * parts that come later, so part order matters. One generator serves the performing first and the
 * writing afterwards.
 */
#include "performers/performance-engine.h"

#include "common/rounding.h"
#include "genres/genre-profile-files.h"
#include "genres/style-profile-id.h"
#include "genres/layer-plan.h"
#include "performers/chord-voicing.h"
#include "song/scale-steps.h"
#include "performers/genre-performer.h"
#include "performers/phrase-plan.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <algorithm>

namespace
{
constexpr int kLowestLayerPitch = 24;
constexpr int kHighestLayerPitch = 96;
constexpr int kStrumVelocityJitter = 9;
constexpr int kRollStepTicks = 2;
constexpr int kRollStepVelocity = 4;
constexpr int kGhostVelocityCap = 48;
constexpr int kGraceVelocityCap = 82;
constexpr int kGraceVelocityDrop = 12;
constexpr int kAnchorBase = 60;

int clampVelocity(int v) { return std::clamp(v, 1, 120); }

bool isStrum(const PerformanceEvent& e)
{
    // A Rake strums even with one pitch; other kinds need two or more pitches and enough rake.
    // writeEvent asks this first, so a strong rake overrides the event's kind.
    return e.kind == PerformanceKind::Rake || (e.pitches.size() >= 2 && e.rake > kStrumRakeThreshold);
}

void writeStrum(PatternPart& part, TrackPattern& track, const PerformanceEvent& e, uint64_t& state)
{
    const int S = e.start, L = e.length, V = e.velocity;
    const int n = static_cast<int>(e.pitches.size());
    const int j = e.rakeJitter >= 1 ? rng::symmetric(state, e.rakeJitter) : 0;
    // A rake of 1.0 gives g 5 and m 5: the second note starts 5 to 7 ticks after the first, the
    // third 8 to 14. At rake 0.2 or less the minimums apply and give g 2 and m 3.
    const float r = std::max(e.rake, 0.2f);
    const int fiveR = rounding::toIntHalfEven(5.0f * r);
    const int g = std::max(fiveR, 2);
    const int m = std::max(fiveR, 3);
    const int vs = std::max(rounding::toIntHalfEven((e.rakeUp ? 5.0f : 4.5f) * r), 3);

    for (int k = 0; k < n; ++k)
    {
        // An upward strum takes the list as it stands and a downward one starts from its end, so
        // the pitches must arrive in ascending order.
        const int pitch = e.pitches[static_cast<size_t>(e.rakeUp ? k : n - 1 - k)];
        if (k == 0)
        {
            const int v = rng::below(state, kStrumVelocityJitter);
            addLayerNote(part, track, std::max(0, S + j), std::max(L, L / 3), pitch, clampVelocity(V + v - 4));
            continue;
        }
        int offset = 0;
        if (k == 1)
            offset = g + rng::below(state, 3);
        else
            offset = k * g - 2 + rng::below(state, m + 2);
        const int v = rng::below(state, kStrumVelocityJitter);
        // The offset is taken off the length so that the note ends together with the first one,
        // unless a third of the full length is longer. The minus 4 centres the random part of the
        // velocity.
        addLayerNote(part, track, std::max(0, S + j + offset), std::max(L / 3, L - offset), pitch,
                     clampVelocity(V - k * vs + v - 4));
    }
}

void writeAll(PatternPart& part, TrackPattern& track, const PerformanceEvent& e, int velocity)
{
    for (int pitch : e.pitches)
        addLayerNote(part, track, e.start, e.length, pitch, velocity);
}

void writeEvent(PatternPart& part, TrackPattern& track, const PerformanceEvent& e, uint64_t& state)
{
    if (isStrum(e))
    {
        writeStrum(part, track, e, state);
        return;
    }
    const bool rolled = (e.kind == PerformanceKind::Voicing || e.kind == PerformanceKind::Roll) && e.pitches.size() >= 2;
    if (e.kind == PerformanceKind::VoicingSingle)
        addLayerNote(part, track, e.start, e.length, e.pitches.front(), e.velocity);
    else if (rolled)
    {
        for (size_t i = 0; i < e.pitches.size(); ++i)
        {
            const int step = static_cast<int>(i);
            // Each note starts 2 ticks later than the one before, but is 2 ticks shorter, so the
            // chord ends together. Velocity 42 gives 42, 38 and 34 over three notes.
            addLayerNote(part, track, e.start + kRollStepTicks * step, std::max(1, e.length - kRollStepTicks * step),
                         e.pitches[i], clampVelocity(e.velocity - kRollStepVelocity * step));
        }
    }
    else if (e.kind == PerformanceKind::Grace)
    {
        // The grace note fills half a note length before the main note: start 960 and length 240
        // put it at 840 for 120 ticks. Its velocity lies within 1..70, so a main velocity of 100
        // gives 70.
        const int h = e.length / 2;
        const int graceVelocity = e.velocity >= 13 ? std::min(e.velocity, kGraceVelocityCap) - kGraceVelocityDrop : 1;
        addLayerNote(part, track, std::max(0, e.start - h), std::max(1, h), e.pitches.front(), graceVelocity);
        writeAll(part, track, e, e.velocity);
    }
    else if (e.kind == PerformanceKind::Ghost)
        writeAll(part, track, e, std::min(e.velocity, kGhostVelocityCap));
    else
        writeAll(part, track, e, e.velocity);
}

TrackPattern* melodyTrack(Arrangement& song)
{
    for (auto& track : song.tracks)
        if (track.id == TrackId::Melody)
            return &track;
    return nullptr;
}

void fillPartsFromPlan(std::vector<PatternPart>& parts, const LayerPlan& plan)
{
    const size_t count = std::min(parts.size(), plan.layers.size());
    for (size_t j = 0; j < count; ++j)
    {
        PatternPart& part = parts[j];
        const PlannedLayer& layer = plan.layers[j];
        if (part.layerRole.isEmpty())
            part.layerRole = layerRoleName(layer.role);
        if (part.family.isEmpty())
            part.family = layer.articulation.name;
        // Role and family names already set on the part are kept, but density and register follow
        // the plan each time. Performers read the register, so this has to run before them.
        part.density = layer.density;
        part.registerShift = layer.registerShift;
    }
}

void takeLeadAnchors(std::vector<int>& anchors, const PerformanceResult& layerResult)
{
    // Later events overwrite earlier ones, so the last sounding event of a bar decides; a bar with
    // nothing but rests keeps its chord root.
    for (const auto& e : layerResult.events)
        if (!e.pitches.empty() && e.velocity >= 1 && e.bar >= 0 && e.bar < static_cast<int>(anchors.size()))
            anchors[static_cast<size_t>(e.bar)] = e.pitches.back();
}
} // namespace

void addLayerNote(PatternPart& part, TrackPattern& track, int start, int duration, int pitch, int velocity)
{
    NoteEvent note;
    note.start = std::max(0, start);
    note.dur = std::max(1, duration);
    note.pitch = std::clamp(pitch, kLowestLayerPitch, kHighestLayerPitch);
    note.vel = std::clamp(velocity, 1, 127);
    note.ch = 1;
    note.slide = -1.0f;
    note.patchId = part.instId;
    note.gain = 1.0f;
    part.notes.push_back(note);
    track.notes.push_back(note);
}

void writePerformanceNotes(std::vector<PatternPart>& parts, TrackPattern& track, const PerformanceResult& result,
                           uint64_t& rngState)
{
    for (const auto& e : result.events)
    {
        // The code below relies on these checks: the layer number indexes parts, and writeEvent
        // reads the front pitch.
        if (e.kind == PerformanceKind::Gap || e.velocity <= 0 || e.layer < 0 || e.layer >= static_cast<int>(parts.size())
            || e.pitches.empty())
            continue;
        PatternPart& part = parts[static_cast<size_t>(e.layer)];
        writeEvent(part, track, e, rngState);
        if (e.kind != PerformanceKind::VoicingSingle && part.label.isEmpty())
            part.label = e.label;
    }
}

std::vector<int> buildBarAnchors(const ParsedStyle& style)
{
    // Holds at least kPhraseBars entries, since the hip-hop performer plays that many bars when
    // style.bars is 0.
    std::vector<int> anchors(static_cast<size_t>(std::max(style.bars, kPhraseBars)));
    for (size_t j = 0; j < anchors.size(); ++j)
        anchors[j] = scaleStepPitch(kAnchorBase + style.rootNote, style.scaleIndex, style.degrees[j % 4]);
    return anchors;
}

PerformanceResult runPerformanceEngine(Arrangement& song, const ParsedStyle& style, uint64_t& rngState,
                                       const PerformanceEngineServices& services, CompositionRecords& records)
{
    PerformanceResult result;
    // A missing or refusing gate returns an empty result before the song is changed or the
    // generator advances.
    if (!services.engineEnabled || !services.engineEnabled(style))
        return result;

    const juce::String profileId = styleProfileId(style);
    if (services.routeAndTrace)
        services.routeAndTrace(style);

    const GenreProfile profile = loadGenreProfile(profileId);
    const LayerPlan plan = buildLayerPlan(profile, style, records);
    const PhrasePlan phrase = buildPhrasePlan(plan, style);
    const GenrePerformer& performer = choosePerformer(profileId);

    // addLayerNote appends to the track and to the part, so both are emptied first; otherwise a
    // second run would pile new notes on the old ones.
    song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))].notes.clear();
    for (auto& part : song.melodicParts)
        part.notes.clear();
    fillPartsFromPlan(song.melodicParts, plan);

    std::vector<int> anchors = buildBarAnchors(style);
    for (size_t j = 0; j < song.melodicParts.size(); ++j)
    {
        const PatternPart& part = song.melodicParts[j];
        const int layerIndex = static_cast<int>(j);
        const LayerRole role = layerRoleOfPart(part, layerIndex);
        const int voiceKind = services.voiceKind ? services.voiceKind(part.instId) : 0;
        const FamilyArticulation articulation = articulationFor(part.role, part.instId, voiceKind, profileId, role);

        // A result of its own lets takeLeadAnchors see this layer alone, before its events are
        // moved away. Parts placed ahead of the first lead still get the chord roots.
        PerformanceResult layerResult;
        performer.perform(layerResult, layerIndex, part, style, articulation, phrase, plan.defaults.weights, anchors, rngState);
        if (role == Lead)
            takeLeadAnchors(anchors, layerResult);
        for (auto& event : layerResult.events)
            appendPerformanceEvent(result, std::move(event));
    }

    if (TrackPattern* track = melodyTrack(song))
    {
        writePerformanceNotes(song.melodicParts, *track, result, rngState);
        // Copied after writing, so that the track's parts include the new notes and labels.
        song.parts(TrackId::Melody) = song.melodicParts;
    }

    const juce::String mark = "PE:" + performer.id();
    song.styleSummary = song.styleSummary.isEmpty() ? mark : song.styleSummary + " | " + mark;
    return result;
}
