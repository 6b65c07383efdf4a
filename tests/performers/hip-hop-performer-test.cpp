#include "performers/genre-performer.h"

#include "genres/layer-plan.h"
#include "performers/performance-engine.h"
#include "song/arrangement.h"
#include "song/parsed-style.h"

#include "performers/hip-hop-style.h"

#include <gtest/gtest.h>

namespace
{
PhrasePlan emptyPhrase()
{
    PhrasePlan phrase;
    for (int b = 0; b < kPhraseBars; ++b)
        phrase.barSection[static_cast<size_t>(b)] = b / 2;
    return phrase;
}

PhrasePlan phraseWithCue(LayerRole role, float density = 0.5f)
{
    PhrasePlan phrase = emptyPhrase();
    for (auto& cues : phrase.barCues)
    {
        LayerCue cue;
        cue.role = role;
        cue.density = density;
        cues.push_back(cue);
    }
    return phrase;
}

PerformanceResult performLayer(const PatternPart& part, const PhrasePlan& phrase, const ParsedStyle& style,
                               std::vector<int> anchors = std::vector<int>(8, 60), int layer = 0, uint64_t seed = 5)
{
    PerformanceResult result;
    const auto articulation = makeFamilyArticulation(PianoKeys, "hiphop", layerRoleOfPart(part, layer));
    choosePerformer("hiphop").perform(result, layer, part, style, articulation, phrase, { 0.44f, 0.4f, 0.58f, 0.52f }, anchors,
                                      seed);
    return result;
}

std::vector<const PerformanceEvent*> eventsOfBar(const PerformanceResult& result, int bar, const char* label)
{
    std::vector<const PerformanceEvent*> found;
    for (const auto& e : result.events)
        if (e.bar == bar && e.label == label)
            found.push_back(&e);
    return found;
}

PatternPart partWith(const char* role, const char* layerRole)
{
    PatternPart part;
    part.instId = "keys-soft-dusk";
    part.role = role;
    part.layerRole = layerRole;
    return part;
}
} // namespace

TEST(HipHopPerformer, leadStatesTheChordOnTheBeats)
{
    const auto result = performLayer(partWith("lead", ""), emptyPhrase(), hipHopMinorStyle());
    const auto bar0 = eventsOfBar(result, 0, "hh-statement");
    ASSERT_EQ(bar0.size(), 3u);
    EXPECT_EQ(bar0[0]->pitches[0], 60);
    EXPECT_EQ(bar0[1]->pitches[0], 63);
    EXPECT_EQ(bar0[2]->pitches[0], 67);
    EXPECT_EQ(bar0[0]->kind, 7);
    EXPECT_EQ(bar0[1]->kind, PerformanceKind::Note);
    const auto bar1 = eventsOfBar(result, 1, "hh-statement");
    ASSERT_EQ(bar1.size(), 2u);
    EXPECT_EQ(bar1[0]->pitches[0], 68);
    EXPECT_EQ(bar1[1]->pitches[0], 72);
    const auto bar2 = eventsOfBar(result, 2, "hh-statement");
    ASSERT_EQ(bar2.size(), 4u);
    EXPECT_NEAR(bar2[3]->start, 2 * 3840 + 2880, 4);
    for (const auto& e : result.events)
        EXPECT_EQ(e.layer, 0);
}

TEST(HipHopPerformer, barsToPerform)
{
    const std::pair<int, size_t> cases[] = { { 0, 8 }, { -3, 8 }, { 8, 8 }, { 12, 8 }, { 3, 3 } };
    for (const auto& [bars, expected] : cases)
    {
        ParsedStyle style = hipHopMinorStyle();
        style.bars = bars;
        const auto rests = performLayer(partWith("bass", "bass"), emptyPhrase(), style);
        EXPECT_EQ(rests.events.size(), expected) << bars;
        for (const auto& e : rests.events)
            EXPECT_EQ(e.kind, PerformanceKind::Gap);
    }
    const auto bass = performLayer(partWith("bass", "bass"), phraseWithCue(Bass), hipHopMinorStyle());
    EXPECT_TRUE(bass.events.empty());
}

TEST(HipHopPerformer, chordBedStrumsReinforcesAndLifts)
{
    const auto result = performLayer(partWith("piano", "ChordBed"), phraseWithCue(ChordBed, 0.5f), hipHopMinorStyle(), {}, 2);
    for (int bar = 0; bar < 8; ++bar)
    {
        const auto chords = eventsOfBar(result, bar, "hh-keys-ans");
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0]->kind, PerformanceKind::Rake);
        EXPECT_EQ(chords[0]->layer, 2);
        const int expected = bar * 3840 + (bar % 4 == 1 ? 960 : 1920);
        EXPECT_NEAR(chords[0]->start, expected, 4);
        EXPECT_EQ(eventsOfBar(result, bar, "hh-reinforce").size(), bar / 2 == PhraseSection::Develop ? 1u : 0u);
        const auto lifts = eventsOfBar(result, bar, "hh-lift");
        EXPECT_EQ(lifts.size(), bar / 2 == PhraseSection::LayerShift ? 1u : 0u);
        if (!lifts.empty())
        {
            EXPECT_EQ(lifts[0]->rake, 0.22f);
            EXPECT_FALSE(lifts[0]->rakeUp);
        }
    }
    const auto thin = performLayer(partWith("piano", "ChordBed"), phraseWithCue(ChordBed, 0.4f), hipHopMinorStyle());
    EXPECT_TRUE(eventsOfBar(thin, 4, "hh-lift").empty());
}

TEST(HipHopPerformer, countersTexturesAndMallets)
{
    std::vector<int> anchors(8, 100);
    anchors[3] = 10;
    const auto counter
        = performLayer(partWith("counter", "CounterMelody"), phraseWithCue(CounterMelody), hipHopMinorStyle(), anchors);
    EXPECT_TRUE(eventsOfBar(counter, 0, "hh-counter").empty());
    EXPECT_TRUE(eventsOfBar(counter, 1, "hh-counter").empty());
    EXPECT_EQ(eventsOfBar(counter, 2, "hh-counter")[0]->pitches[0], 96);
    EXPECT_EQ(eventsOfBar(counter, 3, "hh-counter")[0]->pitches[0], 24);
    EXPECT_EQ(eventsOfBar(counter, 2, "hh-counter")[0]->start, 2 * 3840 + 2520);

    const auto texture = performLayer(partWith("pad", "Texture"), phraseWithCue(Texture), hipHopMinorStyle());
    for (int bar = 0; bar < 8; ++bar)
    {
        const auto rolls = eventsOfBar(texture, bar, "hh-texture");
        ASSERT_EQ(rolls.size(), bar < 2 ? 0u : 1u);
        if (bar >= 2)
        {
            EXPECT_EQ(rolls[0]->start, bar * 3840 + (bar / 2 == PhraseSection::LayerShift ? 0 : 480));
        }
    }

    const auto accent = performLayer(partWith("bells", "Accent"), phraseWithCue(Accent), hipHopMinorStyle());
    std::vector<int> malletBars;
    for (const auto& e : accent.events)
        malletBars.push_back(e.bar);
    EXPECT_EQ(malletBars, (std::vector<int> { 2, 3, 6, 7 }));
}

TEST(HipHopPerformer, aBedWhoseTextIsLeadStates)
{
    const auto result = performLayer(partWith("lead", "Bed"), phraseWithCue(Bed), hipHopMinorStyle());
    EXPECT_FALSE(eventsOfBar(result, 0, "hh-statement").empty());
    const auto keys = performLayer(partWith("piano", "Texture"), phraseWithCue(Texture), hipHopMinorStyle());
    EXPECT_FALSE(eventsOfBar(keys, 0, "hh-keys-ans").empty());
}
