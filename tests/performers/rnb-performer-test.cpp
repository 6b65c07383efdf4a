/*
 * Checks the R&B performer branch by branch: chord hits, lead line, answers and held wash.
 * performRnb runs it from a fixed seed without humanising, so starts can be compared exactly. The
 * performer plans its harmony before it plays, which lets plannedChords and plannedVoicings replay
 * the same draws and supply the expected pitches. That works only while seed, style and width
 * agree on both sides.
 */
#include "performers/genre-performer.h"

#include "performers/rnb-chord-voicing.h"
#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"
#include "performers/performer-test-support.h"

#include <gtest/gtest.h>

namespace
{
// Performance and replay both start here; with different seeds the expected chords would belong to
// another plan.
constexpr uint64_t kSeed = 17;

ParsedStyle rnbStyle(float swing = 0.1f)
{
    ParsedStyle style = hipHopMinorStyle();
    style.profileId = "rnb";
    style.swing = swing;
    return style;
}

PerformanceResult performRnb(const PatternPart& part, const PhrasePlan& phrase, float w = 0.5f,
                             const ParsedStyle& style = rnbStyle())
{
    PerformanceResult result;
    // A fresh local state makes repeated calls draw the same values.
    uint64_t state = kSeed;
    choosePerformer("rnb").perform(result, 0, part, style, steadyArticulation(), phrase, { w, 0.5f, 0.5f, 0.5f },
                                   std::vector<int>(8, 64), state);
    return result;
}

/** The voicings the performer plans before it plays, from the same generator state. */
std::vector<RnbVoicing> plannedVoicings(float w = 0.5f, const ParsedStyle& style = rnbStyle())
{
    uint64_t state = kSeed;
    const auto chords = planRnbHarmony(style, state);
    return voiceRnbChord(chords, state, w);
}

std::vector<RnbBarChord> plannedChords()
{
    uint64_t state = kSeed;
    return planRnbHarmony(rnbStyle(), state);
}

// Chord hits are labelled "rnb-" plus the voicing's name, so the sustain and arpeggio labels,
// which share the prefix, are left out of the count.
size_t countWithPrefix(const PerformanceResult& result, int bar, const char* prefix)
{
    size_t n = 0;
    for (const auto& e : result.events)
        if (e.bar == bar && e.label.startsWith(prefix) && e.label != "rnb-sustain" && e.label != "rnb-arp")
            ++n;
    return n;
}
} // namespace

TEST(RnBPerformer, branchFollowsRoleAndName)
{
    struct Case
    {
        const char* role;
        const char* layerRole;
        LayerRole cueRole;
        float w;
        bool chords;
    };
    // A texture layer plays chords at a width of 0.6 but not at 0.55, while bass and accent do so
    // at 0.5 already.
    const Case cases[] {
        { "bass", "Bass", Bass, 0.5f, true },
        { "chime", "Accent", Accent, 0.5f, true },
        { "keys", "Texture", Texture, 0.6f, true },
        { "keys", "Texture", Texture, 0.55f, false },
    };
    for (const Case& c : cases)
    {
        const auto result = performRnb(partOfRole(c.role, c.layerRole), phraseWithActiveCue(c.cueRole, 0.5f), c.w);
        // "rnb-wash" matches the prefix as well, so the absence of a wash is what tells the chord
        // branch apart.
        EXPECT_EQ(countWithPrefix(result, 0, "rnb-") > 0 && labelledEvents(result, "rnb-wash").empty(), c.chords)
            << c.role << " " << c.w;
    }
}

TEST(RnBPerformer, chordHitsFollowTheSections)
{
    const auto voicings = plannedVoicings();
    const auto result = performRnb(partOfRole("keys", "ChordBed"), phraseWithActiveCue(ChordBed, 0.7f));
    EXPECT_EQ(countWithPrefix(result, 0, "rnb-"), 1u);
    EXPECT_EQ(labelledEvents(result, "rnb-sustain", 0).size(), 1u);
    EXPECT_EQ(labelledEvents(result, "rnb-sustain", 0)[0]->start, 480);

    std::vector<const PerformanceEvent*> develop;
    for (const auto& e : result.events)
        if (e.bar == 2)
            develop.push_back(&e);
    // All labels are counted here, so a sustain in bar 2 would fail the test as well.
    ASSERT_EQ(develop.size(), 3u);
    // Bar 2 begins at 7680, so the first hit comes 120 ticks, half a step, early.
    EXPECT_EQ(develop[0]->start, 7560);
    // Step 7 is odd and moves by 24 ticks, a tenth of a 240-tick step at swing 0.1; the even step
    // 12 stays on the grid.
    EXPECT_EQ(develop[1]->start, (32 + 7) * 240 + 24);
    EXPECT_EQ(develop[2]->start, (32 + 12) * 240);
    // The closing hit lifts its top note by two semitones, but not past 96.
    EXPECT_EQ(develop[2]->pitches.back(), std::min(voicings[2].pitches.back() + 2, 96));
    EXPECT_EQ(develop[0]->label, "rnb-" + voicings[2].name);
    EXPECT_FLOAT_EQ(develop[0]->rake, 0.4f);

    const auto arp = labelledEvents(result, "rnb-arp", 4);
    // The arpeggio is checked only for voicings of three or more notes, and which voicing bar 4
    // gets depends on the draws.
    if (voicings[4].pitches.size() >= 3)
    {
        ASSERT_EQ(arp.size(), voicings[4].pitches.size());
        EXPECT_EQ(arp[1]->start - arp[0]->start, 120);
    }
    EXPECT_EQ(countWithPrefix(result, 6, "rnb-"), 2u);

    // Density 0.4 drops the sustain that 0.7 produced.
    const auto thin = performRnb(partOfRole("keys", "ChordBed"), phraseWithActiveCue(ChordBed, 0.4f));
    EXPECT_TRUE(labelledEvents(thin, "rnb-sustain").empty());
}

TEST(RnBPerformer, leadApproachesTheThird)
{
    const auto chords = plannedChords();
    const auto result = performRnb(partOfRole("lead", ""), sectionsOnlyPhrase());
    const auto approach = labelledEvents(result, "rnb-approach", 3);
    const auto lead = labelledEvents(result, "rnb-lead", 3);
    ASSERT_EQ(approach.size(), 1u);
    ASSERT_FALSE(lead.empty());
    // The third is clamped before the semitone is taken off, so a third at 28 is approached from
    // 27.
    EXPECT_EQ(approach[0]->pitches.front(), std::clamp(chords[3].third, 28, 96) - 1);
    EXPECT_EQ(lead[0]->pitches.front(), std::clamp(chords[3].third, 28, 96));
    EXPECT_EQ(lead[0]->start, approach[0]->start + 240);

    EXPECT_EQ(labelledEvents(result, "rnb-lead", 1).size(), 1u);
    const auto bar5 = labelledEvents(result, "rnb-lead", 5);
    ASSERT_EQ(bar5.size(), 3u);
    EXPECT_EQ(bar5[1]->start, (80 + 10) * 240);
    EXPECT_EQ(bar5[2]->start, (80 + 13) * 240 + 23);
    // Neighbouring lead notes may lie at most five semitones apart, which keeps the line singable.
    for (size_t i = 1; i < bar5.size(); ++i)
        EXPECT_LE(std::abs(bar5[i]->pitches.front() - bar5[i - 1]->pitches.front()), 5);
}

TEST(RnBPerformer, counterAnswersAfterTheEstablishBars)
{
    const auto result = performRnb(partOfRole("counter", "CounterMelody"), phraseWithActiveCue(CounterMelody, 0.5f));
    const auto answers = labelledEvents(result, "rnb-answer");
    EXPECT_EQ(barsOf(answers), (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    // The answer falls 24 ticks after step 10 of bar 2.
    EXPECT_EQ(answers[0]->start, 2 * 3840 + 2424);
    // A draw decides between two pitches, 71 and 66, so both are accepted.
    EXPECT_TRUE(answers[0]->pitches.front() == 64 + 4 + 3 || answers[0]->pitches.front() == 64 + 4 - 2);
    // Without a cue the counter layer writes nothing at all, not even a marker.
    EXPECT_TRUE(performRnb(partOfRole("counter", "CounterMelody"), sectionsOnlyPhrase()).events.empty());
}

TEST(RnBPerformer, washHoldsTheLowTwoNotes)
{
    const auto voicings = plannedVoicings();
    const auto result = performRnb(partOfRole("pad", "Texture"), phraseWithActiveCue(Texture, 0.5f));
    const auto wash = labelledEvents(result, "rnb-wash");
    ASSERT_EQ(wash.size(), 8u);
    const auto& v = voicings[0].pitches;
    // The lowest note is raised to 40 before it drops an octave, so it cannot go below 28: 38
    // becomes 40, then 28. The second note keeps its pitch.
    EXPECT_EQ(wash[0]->pitches, (std::vector<int> { std::min(std::max(v[0], 40) - 12, 96), v[1] }));
    // Bar 0 enters three steps late, whereas bar 2 starts on its downbeat.
    EXPECT_EQ(wash[0]->start, 720);
    EXPECT_EQ(wash[2]->start, 2 * 3840);
    EXPECT_GE(wash[0]->length, 780);
}
