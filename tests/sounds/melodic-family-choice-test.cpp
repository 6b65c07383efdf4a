/*
 * Checks how an instrument family is drawn for a genre from weighted candidates, and how earlier
 * picks lower the weights of later draws. pickInstrumentFamily reads the history in
 * CompositionRecords and fills a FamilyPick; the tests add to that history themselves with
 * recordFamilyPick. The remaining tests cover the genre table and the mapping from free words to
 * families.
 */
#include "genres/composition-records.h"
#include "genres/instrument-family-words.h"
#include "genres/melodic-family-history.h"
#include "sounds/melodic-family-choice.h"

#include <gtest/gtest.h>

namespace
{
class MelodicFamilyChoice : public ::testing::Test
{
protected:
    // Each test gets a new fixture object, so no history carries over from one test to the next.
    CompositionRecords records;

    // Names and weights are parallel lists. The family must be among the candidates: otherwise
    // indexOf gives -1, and the cast turns it into an index far out of range.
    static float effectiveWeightOf(const FamilyPick& pick, const juce::String& family)
    {
        return pick.effectiveWeights[static_cast<size_t>(pick.candidateNames.indexOf(family))];
    }
};
} // namespace

TEST_F(MelodicFamilyChoice, anEmptyHistoryDrawsByTheSeed)
{
    const struct
    {
        int seed;
        const char* family;
    } cases[] = { { 42, "bell" }, { 7, "pad" }, { 0, "lead" } };
    for (const auto& c : cases)
    {
        FamilyPick pick;
        EXPECT_EQ(pickInstrumentFamily({ "trap", {} }, c.seed, pick, records), c.family) << c.seed;
        EXPECT_EQ(pick.family, c.family);
        EXPECT_EQ(pick.candidateNames.size(), 8);
        EXPECT_FLOAT_EQ(pick.novelty, 0.0f);
        // Without history nothing is reduced, so both weights are exactly equal.
        EXPECT_EQ(pick.baseWeight, pick.effectiveWeight);
    }

    FamilyPick bell;
    pickInstrumentFamily({ "trap", {} }, 42, bell, records);
    EXPECT_EQ(bell.normalisedFamily, "bells");
    EXPECT_FLOAT_EQ(bell.baseWeight, 1.45f);
}

TEST_F(MelodicFamilyChoice, recentPicksLoseWeightByAge)
{
    recordFamilyPick(records.familyHistory, "trap", "bell", 100);
    FamilyPick newest;
    pickInstrumentFamily({ "trap", {} }, 42, newest, records);
    // The newest entry costs bell more than half its weight, from 1.45 to 0.6525, and leaves the
    // other families alone.
    EXPECT_FLOAT_EQ(effectiveWeightOf(newest, "bell"), 1.45f * 0.45f);
    EXPECT_FLOAT_EQ(effectiveWeightOf(newest, "pluck"), 1.35f);

    resetFamilyPickHistory(records.familyHistory);
    // The capital letter shows that family names in the history match without regard to case. Five
    // later picks make this entry the sixth and oldest, where the factor has eased to 0.85.
    recordFamilyPick(records.familyHistory, "trap", "Bell", 100);
    for (int seed = 101; seed <= 105; ++seed)
        recordFamilyPick(records.familyHistory, "trap", "pad", seed);
    FamilyPick oldest;
    pickInstrumentFamily({ "trap", {} }, 42, oldest, records);
    EXPECT_NEAR(effectiveWeightOf(oldest, "bell"), 1.45f * 0.85f, 1e-6f);

    // A seventh pick pushes out the old "Bell", so only the new entry's factor of 0.45 applies.
    recordFamilyPick(records.familyHistory, "trap", "bell", 106);
    FamilyPick both;
    pickInstrumentFamily({ "trap", {} }, 42, both, records);
    EXPECT_EQ(familyPickHistory(records.familyHistory, "trap").back().family, "pad");
    EXPECT_FLOAT_EQ(effectiveWeightOf(both, "bell"), 1.45f * 0.45f);
}

TEST_F(MelodicFamilyChoice, aPickWithTheSameSeedIgnoresItsOwnEntry)
{
    FamilyPick before;
    const juce::String first = pickInstrumentFamily({ "trap", {} }, 42, before, records);
    // This overload takes the records last and the candidates first, unlike the calls by genre
    // name.
    recordFamilyPick(FamilyCandidates { "trap", {} }, first, 42, records.familyHistory);
    FamilyPick after;
    // Picking again for the same song must not be swayed by that song's own earlier result,
    // otherwise repeating a seed would change its family.
    EXPECT_EQ(pickInstrumentFamily({ "trap", {} }, 42, after, records), first);
    EXPECT_EQ(after.effectiveWeights, before.effectiveWeights);

    // A second record with the same seed replaces the first, so one song never fills several
    // places in the history.
    recordFamilyPick(records.familyHistory, "trap", "pad", 42);
    ASSERT_EQ(familyPickHistory(records.familyHistory, "trap").size(), 1u);
    EXPECT_EQ(familyPickHistory(records.familyHistory, "trap").front().family, "pad");
}

TEST_F(MelodicFamilyChoice, theHistoryChangesLaterSongsOfTheGenre)
{
    // Seed 42 draws bell; once bell was picked by another song, the same seed moves on.
    recordFamilyPick(records.familyHistory, "trap", "bell", 5);
    FamilyPick pick;
    // Bell's weight falls to 0.6525, which shifts the weighted draw and makes the same seed land
    // on pluck.
    EXPECT_EQ(pickInstrumentFamily({ "trap", {} }, 42, pick, records), "pluck");
}

TEST_F(MelodicFamilyChoice, callerCandidatesReplaceTheTableAndKeepAFloor)
{
    FamilyPick pick;
    pick.callerNote = "kept";
    // Both weights are zero, which would leave nothing to draw from; the floor of 0.05 keeps each
    // candidate possible.
    const juce::String family = pickInstrumentFamily({ "trap", { { "organ", 0.0f }, { "choir", 0.0f } } }, 42, pick, records);
    EXPECT_TRUE(family == "organ" || family == "choir");
    EXPECT_EQ(pick.effectiveWeights, (std::vector<float> { 0.05f, 0.05f }));
    // The pick is filled in place, and a field set by the caller survives.
    EXPECT_EQ(pick.callerNote, "kept");
    EXPECT_FLOAT_EQ(pick.novelty, 0.0f);
}

TEST_F(MelodicFamilyChoice, genreCaseSelectsTheRowButNotTheHistory)
{
    recordFamilyPick(records.familyHistory, "TRAP", "bell", 5);
    FamilyPick upper, lower;
    pickInstrumentFamily({ "TRAP", {} }, 42, upper, records);
    pickInstrumentFamily({ "trap", {} }, 42, lower, records);
    EXPECT_EQ(upper.candidateNames, lower.candidateNames);
    // The table row is found without regard to case, but the history is kept under the genre
    // exactly as written, so a pick for "TRAP" does not touch "trap".
    EXPECT_FLOAT_EQ(effectiveWeightOf(lower, "bell"), 1.45f);
    EXPECT_FLOAT_EQ(effectiveWeightOf(upper, "bell"), 1.45f * 0.45f);
}

TEST_F(MelodicFamilyChoice, historyKeepsTheNewestSix)
{
    for (int seed = 1; seed <= 7; ++seed)
        recordFamilyPick(records.familyHistory, "drill", "keys" + juce::String(seed), seed);
    const auto history = familyPickHistory(records.familyHistory, "drill");
    ASSERT_EQ(history.size(), 6u);
    // The newest entry comes first; the pick with seed 1 has dropped out.
    EXPECT_EQ(history.front().family, "keys7");
    EXPECT_EQ(history.back().family, "keys2");
}

TEST_F(MelodicFamilyChoice, genreRows)
{
    // The listening flag chooses between two hip-hop rows, one led by ep and the other by keys.
    records.listening.hipHopPhaseA = true;
    EXPECT_EQ(familiesForGenre("hiphop", records.listening).front().family, "ep");
    records.listening.hipHopPhaseA = false;
    EXPECT_EQ(familiesForGenre("HipHop", records.listening).front().family, "keys");

    EXPECT_EQ(familiesForGenre("ukdrill", records.listening).size(), 12u);
    EXPECT_EQ(familiesForGenre("country", records.listening).front().family, "guitar");
    const auto other = familiesForGenre("edm", records.listening);
    ASSERT_EQ(other.size(), 4u);
    EXPECT_EQ(other[3].family, "pluck");
    EXPECT_FLOAT_EQ(other[3].weight, 0.7f);
}

TEST(InstrumentFamilyWords, onlyTheListedWordsMap)
{
    // Feed this mapping raw words, not its own results: "Bell" gives "bells", but "bells" is not a
    // listed word and gives "lead", as do other unlisted words and empty text.
    const struct
    {
        const char* word;
        const char* family;
    } cases[] = {
        { "Bell", "bells" }, { "bells", "lead" },   { "EP", "piano" },     { "organ", "piano" }, { "keys", "piano" },
        { "ambient", "pad" }, { "Texture", "pad" }, { "strings", "strings" }, { "mallet", "bells" }, { "guitar", "guitar" },
        { "pluck", "lead" }, { "sample", "lead" },  { "", "lead" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseInstrumentFamily(c.word), c.family) << c.word;
}
