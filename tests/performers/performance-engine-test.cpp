/*
 * Tests the step that replaces a song's placeholder melodic notes with performed ones. A run first
 * passes a gate, then routes the style, performs each part as a layer, writes the notes back to
 * the parts and the melody track, and marks the style summary. The random state is passed in and
 * advanced, so equal starts must give equal songs. The last tests cover what feeds a performance:
 * bar anchors, the choice of profile and the phrase plan with its cues.
 */
#include "performers/performance-engine.h"

#include "genres/composition-records.h"
#include "genres/layer-plan.h"
#include "genres/style-profile-id.h"
#include "performers/phrase-plan.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Each part and the melody track start with one placeholder note. That lets a test tell a song
// left alone, which still has exactly one note per part, from one that was rewritten.
Arrangement songWithParts(std::initializer_list<const char*> roles)
{
    Arrangement song;
    for (int i = 0; i < kTrackCount; ++i)
        song.tracks[static_cast<size_t>(i)].id = static_cast<TrackId>(i);
    for (const char* role : roles)
    {
        PatternPart part;
        part.instId = "keys-soft-dusk";
        part.role = role;
        part.notes.push_back({});
        song.melodicParts.push_back(part);
    }
    song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))].notes.push_back({});
    return song;
}

// The counter is captured as a pointer, so the integer must outlive the returned services. Every
// instrument is given the same voice kind, which keeps the instrument id from affecting results.
PerformanceEngineServices openServices(int* routes)
{
    PerformanceEngineServices services;
    services.engineEnabled = [](const ParsedStyle&) { return true; };
    services.routeAndTrace = [routes](const ParsedStyle&) { ++*routes; };
    services.voiceKind = [](const juce::String&) { return 12; };
    return services;
}
} // namespace

TEST(PerformanceEngine, closedGateLeavesTheSongAlone)
{
    CompositionRecords records;
    Arrangement song = songWithParts({ "lead" });
    song.styleSummary = "kept";
    PerformanceEngineServices services;
    uint64_t state = 7;
    // Services without any callbacks count as a closed gate, just like an enabled check that
    // answers false.
    EXPECT_TRUE(runPerformanceEngine(song, hipHopMinorStyle(), state, services, records).events.empty());
    services.engineEnabled = [](const ParsedStyle&) { return false; };
    EXPECT_TRUE(runPerformanceEngine(song, hipHopMinorStyle(), state, services, records).events.empty());
    EXPECT_EQ(song.styleSummary, "kept");
    EXPECT_EQ(song.melodicParts[0].notes.size(), 1u);
    // A closed gate draws no random numbers, so whatever uses the state afterwards is unaffected
    // by the engine being off.
    EXPECT_EQ(state, 7u);
}

TEST(PerformanceEngine, hipHopSongIsStatedAndMarked)
{
    CompositionRecords records;
    int routes = 0;
    Arrangement song = songWithParts({ "lead", "piano" });
    uint64_t state = 99;
    const auto result = runPerformanceEngine(song, hipHopMinorStyle(), state, openServices(&routes), records);
    EXPECT_EQ(routes, 1);
    // An empty summary becomes the mark alone. Existing text is kept in front of it with " | "
    // between them, as the last check of this test shows.
    EXPECT_EQ(song.styleSummary, "PE:performer.hiphop.role-interact");
    ASSERT_FALSE(result.events.empty());

    const auto& lead = song.melodicParts[0];
    EXPECT_EQ(lead.layerRole, "Lead");
    EXPECT_EQ(lead.label, "hh-statement");
    std::vector<int> bar0, bar1;
    for (const auto& note : lead.notes)
    {
        EXPECT_EQ(note.ch, 1);
        // Timing shifts can start a note slightly before its bar line, so the split is 8 ticks
        // early: a note at 3835 counts as bar 1, not bar 0.
        if (note.start < 3840 - 8)
            bar0.push_back(note.pitch);
        else if (note.start < 2 * 3840 - 8)
            bar1.push_back(note.pitch);
    }
    EXPECT_EQ(bar0, (std::vector<int> { 60, 63, 67 }));
    EXPECT_EQ(bar1, (std::vector<int> { 68, 72 }));

    const auto& melody = song.tracks[static_cast<size_t>(trackIndex(TrackId::Melody))];
    size_t partNotes = 0;
    for (const auto& part : song.melodicParts)
        partNotes += part.notes.size();
    // The melody track holds the notes of all parts together, so the totals must agree. The same
    // notes also stay available part by part, in part order.
    EXPECT_EQ(melody.notes.size(), partNotes);
    ASSERT_EQ(song.parts(TrackId::Melody).size(), 2u);
    EXPECT_EQ(song.parts(TrackId::Melody)[0].notes, lead.notes);

    Arrangement marked = songWithParts({ "lead" });
    marked.styleSummary = "Hip-hop in C minor";
    runPerformanceEngine(marked, hipHopMinorStyle(), state, openServices(&routes), records);
    EXPECT_EQ(marked.styleSummary, "Hip-hop in C minor | PE:performer.hiphop.role-interact");
}

TEST(PerformanceEngine, sameStyleSeedAndStateGiveTheSameNotes)
{
    CompositionRecords records;
    int routes = 0;
    Arrangement first = songWithParts({ "lead", "piano", "counter", "pad" });
    Arrangement second = songWithParts({ "lead", "piano", "counter", "pad" });
    uint64_t a = 1234, b = 1234;
    runPerformanceEngine(first, hipHopMinorStyle(8), a, openServices(&routes), records);
    runPerformanceEngine(second, hipHopMinorStyle(8), b, openServices(&routes), records);
    // Equal end states show that both runs made the same number of draws, which equal notes alone
    // would not prove.
    EXPECT_EQ(a, b);
    for (size_t i = 0; i < first.melodicParts.size(); ++i)
        EXPECT_EQ(first.melodicParts[i].notes, second.melodicParts[i].notes) << i;
    EXPECT_EQ(first.tracks[6].notes, second.tracks[6].notes);
}

TEST(PerformanceEngine, counterAnswersTheLeadsLastNoteOfTheBar)
{
    CompositionRecords records;
    int routes = 0;
    // A seed whose hip-hop plan holds a counter-melody, so the counter has cues of its own.
    ParsedStyle style = hipHopMinorStyle(1);
    // The layer plan depends on the style seed, so a counter-melody is not guaranteed. The search
    // raises the seed until a plan has one, and the check after it fails clearly if none turns up
    // before the limit.
    auto hasCounter = [&records](const ParsedStyle& s) {
        for (const auto& layer : buildLayerPlan(builtInGenreProfile("hiphop"), s, records).layers)
            if (layer.role == CounterMelody)
                return true;
        return false;
    };
    while (!hasCounter(style) && style.seed < 2000)
        ++style.seed;
    ASSERT_TRUE(hasCounter(style));
    Arrangement song = songWithParts({ "lead", "counter" });
    song.melodicParts[1].layerRole = "counter";
    uint64_t state = 4;
    const auto result = runPerformanceEngine(song, style, state, openServices(&routes), records);
    std::map<int, int> leadLast;
    // Later events overwrite earlier ones, leaving the last sounding lead pitch of each bar. Gaps
    // are skipped, as they have no pitch or velocity to answer.
    for (const auto& e : result.events)
        if (e.layer == 0 && e.velocity >= 1 && !e.pitches.empty())
            leadLast[e.bar] = e.pitches.back();
    int answers = 0;
    for (const auto& e : result.events)
        if (e.layer == 1 && e.label == "hh-counter")
        {
            ++answers;
            // The lead's last pitch acts as the bar's anchor: after a final 67 the counter plays
            // 72. Limiting the anchor to 19 to 91 keeps the answer between 24 and 96.
            EXPECT_EQ(e.pitches[0], std::clamp(leadLast[e.bar], 19, 91) + 5) << e.bar;
        }
    // Without this check the test would pass even if the counter never played.
    EXPECT_GT(answers, 0);
}

TEST(PerformanceEngine, anchorsAndProfileIds)
{
    ParsedStyle style = hipHopMinorStyle();
    style.bars = 12;
    const auto anchors = buildBarAnchors(style);
    // Anchors follow the style's full bar count and are not cut to the eight bars of a phrase.
    // Each is that bar's chord root an octave up, such as 48 + 12 = 60 for bar 0.
    ASSERT_EQ(anchors.size(), 12u);
    EXPECT_EQ(anchors[0], 60);
    EXPECT_EQ(anchors[1], 68);

    // A specific, known profile id is used directly. "generic" and unknown ids fall back to the
    // style's family.
    style.profileId = "boombap";
    EXPECT_EQ(styleProfileId(style), "boombap");
    style.profileId = "generic";
    EXPECT_EQ(styleProfileId(style), "hiphop");
    style.profileId = "lo-fi dreams";
    EXPECT_EQ(styleProfileId(style), "hiphop");
}

TEST(PhrasePlan, trapPhraseSilencesTheBedsFirstBar)
{
    GenreProfile profile = builtInGenreProfile("trap");
    // Building the plan by hand guarantees that all six roles are present, whatever the style seed
    // would have chosen.
    LayerPlan plan;
    plan.genre = "trap";
    plan.defaults = profile.layerDefaults;
    for (LayerRole role : { Lead, Bed, ChordBed, CounterMelody, Texture, Accent })
    {
        PlannedLayer layer;
        layer.role = role;
        layer.density = 0.5f;
        layer.registerShift = -3;
        plan.layers.push_back(layer);
    }
    ParsedStyle style;
    style.seed = 3;
    const PhrasePlan phrase = buildPhrasePlan(plan, style);
    EXPECT_EQ(phrase.barSection, (std::array<int, 8> { 0, 0, 1, 1, 2, 2, 3, 3 }));
    // The two beds are held back for the opening bar alone, and the bed is already active in bar
    // 1. Accents wait longer: off in bar 4 and on in bar 6.
    EXPECT_FALSE(findLayerCue(phrase, 0, Bed)->active);
    EXPECT_FALSE(findLayerCue(phrase, 0, ChordBed)->active);
    EXPECT_TRUE(findLayerCue(phrase, 1, Bed)->active);
    EXPECT_FALSE(findLayerCue(phrase, 0, CounterMelody)->active);
    EXPECT_FALSE(findLayerCue(phrase, 0, Texture)->active);
    EXPECT_TRUE(findLayerCue(phrase, 1, Texture)->active);
    EXPECT_FALSE(findLayerCue(phrase, 4, Accent)->active);
    EXPECT_TRUE(findLayerCue(phrase, 6, Accent)->active);
    EXPECT_EQ(findLayerCue(phrase, 6, Lead)->velocityScale, 0.92f);
    // The section scales the planned density, here 0.5 * 1.08 = 0.54, while the register shift
    // passes through unchanged.
    EXPECT_EQ(findLayerCue(phrase, 2, Lead)->density, 0.5f * 1.08f);
    EXPECT_EQ(findLayerCue(phrase, 3, Bed)->registerShift, -3);
    // A role absent from the plan has no cue, so callers must check for null before using the
    // result.
    EXPECT_EQ(findLayerCue(phrase, 3, Bass), nullptr);
    // A bar past the end takes the last bar's cue and does not wrap: 12 gives the very same cue as
    // 7, where wrapping would give bar 4.
    EXPECT_EQ(findLayerCue(phrase, 12, Lead), findLayerCue(phrase, 7, Lead));

    const PhrasePlan again = buildPhrasePlan(plan, style);
    for (int bar = 0; bar < kPhraseBars; ++bar)
        EXPECT_EQ(findLayerCue(again, bar, Lead)->active, findLayerCue(phrase, bar, Lead)->active);
}
