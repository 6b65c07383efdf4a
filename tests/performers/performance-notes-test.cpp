/*
 * Checks how performance events turn into notes. Each test builds events with eventOf and passes
 * them to write, which appends them to a result and has writePerformanceNotes fill three parts and
 * a track. Most checks read the track, while part 0 shows that the same notes, the patch and the
 * label reach the layer.
 */
#include "performers/performance-engine.h"

#include "song/arrangement.h"
#include "support/note-fields.h"

#include <gtest/gtest.h>

namespace
{
PerformanceEvent eventOf(int kind, std::vector<int> pitches, int start = 960, int length = 480, int velocity = 80)
{
    PerformanceEvent e;
    e.kind = kind;
    e.pitches = std::move(pitches);
    e.start = start;
    e.length = length;
    e.velocity = velocity;
    e.label = "t-label";
    return e;
}

// Holds three parts, so layers 0 to 2 exist and an event on a higher layer has nowhere to go.
struct Written
{
    std::vector<PatternPart> parts = std::vector<PatternPart>(3);
    TrackPattern track;
};

Written write(std::vector<PerformanceEvent> events, uint64_t seed = 17)
{
    Written w;
    w.parts[0].instId = "keys-soft-dusk";
    PerformanceResult result;
    for (auto& e : events)
        appendPerformanceEvent(result, std::move(e));
    writePerformanceNotes(w.parts, w.track, result, seed);
    return w;
}

} // namespace

TEST(PerformanceNotes, skipsGapsSilentOrphanAndEmptyEvents)
{
    // Each event fails for one reason: its kind, its velocity of 0, its layer 5 beyond the three
    // parts, or its lack of pitches.
    auto gap = eventOf(PerformanceKind::Gap, { 60 });
    auto silent = eventOf(PerformanceKind::Note, { 60 }, 0, 480, 0);
    auto orphan = eventOf(PerformanceKind::Note, { 60 });
    orphan.layer = 5;
    auto empty = eventOf(PerformanceKind::Note, {});
    const auto w = write({ gap, silent, orphan, empty });
    EXPECT_TRUE(w.track.notes.empty());
    EXPECT_TRUE(w.parts[0].notes.empty());
    // A skipped event must not leave its label on the part either.
    EXPECT_TRUE(w.parts[0].label.isEmpty());
}

TEST(PerformanceNotes, notesGoToPartAndTrackClamped)
{
    // Every value lies outside its range: pitches are held to 24 and 96, the start to 0, the
    // length to at least 1 and the velocity to 127.
    const auto w = write({ eventOf(PerformanceKind::Note, { 100, 10 }, -50, 0, 200) });
    ASSERT_EQ(w.parts[0].notes.size(), 2u);
    EXPECT_EQ(w.parts[0].notes, w.track.notes);
    const auto& n = w.parts[0].notes[0];
    EXPECT_EQ(n.pitch, 96);
    EXPECT_EQ(w.parts[0].notes[1].pitch, 24);
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(n.dur, 1);
    EXPECT_EQ(n.vel, 127);
    EXPECT_EQ(n.ch, 1);
    EXPECT_EQ(n.slide, -1.0f);
    EXPECT_EQ(n.patchId, "keys-soft-dusk");
    EXPECT_EQ(w.parts[0].label, "t-label");
}

TEST(PerformanceNotes, rakesStrumInTheirDirection)
{
    // Raking down reverses the pitch order. The first note stays on 960 and only the later ones
    // are delayed, by an amount left open here.
    auto down = eventOf(PerformanceKind::Rake, { 48, 55, 60 });
    down.rakeUp = false;
    const auto w = write({ down });
    ASSERT_EQ(w.track.notes.size(), 3u);
    EXPECT_EQ(pitchesOf(w.track.notes), (std::vector<int> { 60, 55, 48 }));
    EXPECT_EQ(w.track.notes[0].start, 960);
    EXPECT_GT(w.track.notes[1].start, 960);
    EXPECT_GT(w.track.notes[2].start, 960);

    // A plain note is strummed too once its rake is large enough: 0.3 separates the starts, 0.15
    // keeps them together.
    auto wide = eventOf(PerformanceKind::Note, { 60, 64 });
    wide.rake = 0.3f;
    const auto strummed = write({ wide });
    EXPECT_NE(strummed.track.notes[0].start, strummed.track.notes[1].start);
    auto narrow = eventOf(PerformanceKind::Note, { 60, 64 });
    narrow.rake = 0.15f;
    const auto together = write({ narrow });
    EXPECT_EQ(together.track.notes[0].start, together.track.notes[1].start);
    EXPECT_EQ(together.track.notes[0].vel, 80);
}

TEST(PerformanceNotes, rollsGracesGhostsAndSingles)
{
    const auto rolled = write({ eventOf(PerformanceKind::Voicing, { 60, 64, 67 }, 100, 480, 80) });
    ASSERT_EQ(rolled.track.notes.size(), 3u);
    // Note i starts 2i ticks late and is 2i ticks shorter, so all three end at 580, while velocity
    // falls through 80, 76 and 72.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rolled.track.notes[static_cast<size_t>(i)].start, 100 + 2 * i);
        EXPECT_EQ(rolled.track.notes[static_cast<size_t>(i)].dur, 480 - 2 * i);
        EXPECT_EQ(rolled.track.notes[static_cast<size_t>(i)].vel, 80 - 4 * i);
    }

    const auto soft = write({ eventOf(PerformanceKind::Grace, { 62, 65 }, 1000, 240, 10) });
    ASSERT_EQ(soft.track.notes.size(), 3u);
    // The grace note is extra, so two pitches give three notes. It fills the 120 ticks before 1000
    // and ends as the chord begins.
    EXPECT_EQ(soft.track.notes[0].start, 880);
    EXPECT_EQ(soft.track.notes[0].dur, 120);
    // Velocity 100 gives 70 and 10 gives 1, which fits a cut of 30 that stops at 1, so the grace
    // never becomes silent.
    EXPECT_EQ(soft.track.notes[0].vel, 1);
    EXPECT_EQ(soft.track.notes[1].start, 1000);
    const auto loud = write({ eventOf(PerformanceKind::Grace, { 62 }, 1000, 240, 100) });
    EXPECT_EQ(loud.track.notes[0].vel, 70);

    const auto ghost = write({ eventOf(PerformanceKind::Ghost, { 60 }, 0, 480, 90) });
    EXPECT_EQ(ghost.track.notes[0].vel, 48);

    // Only the first pitch sounds, and the part's label stays empty although the event has one.
    const auto single = write({ eventOf(PerformanceKind::VoicingSingle, { 60, 64, 67 }) });
    EXPECT_EQ(pitchesOf(single.track.notes), std::vector<int> { 60 });
    EXPECT_TRUE(single.parts[0].label.isEmpty());
}
