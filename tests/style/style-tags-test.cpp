/*
 * Checks how a free-text reference is turned into a style tag, and what that tag then does to a
 * parsed style. matchReferenceStyleTag searches by words and findStyleTag by exact id; both return
 * null when nothing fits. applyStyleTag writes the tag's tempo, mood values and progression into a
 * ParsedStyle. It reads the family and seed already there, so the tests set those first, and its
 * last argument decides whether the tag may replace the family.
 */
#include "song/parsed-style.h"
#include "style/style-tags.h"

#include <gtest/gtest.h>

namespace
{
// Turns the null of an unmatched reference into an empty string, so one table can hold hits and
// misses alike.
juce::String matchedTag(const char* reference)
{
    const StyleTag* tag = matchReferenceStyleTag(reference);
    return tag == nullptr ? juce::String() : juce::String(tag->id);
}
} // namespace

TEST(StyleTags, referencesNameTagsByWholeWords)
{
    // The misses matter as much as the hits: "hot 1000" and "drakeo" merely begin with a known
    // name, and "hot100" lacks the space, so a plain substring search would fail here.
    const struct
    {
        const char* reference;
        const char* tag;
    } cases[] = {
        { "something off the Hot 100", "charts" },
        { "hot 1000", "" },
        { "hot100", "" },
        { "Billboard", "charts" },
        { "Blinding Lights", "retro" },
        { "The Weekend", "retro" },
        { "80s R&B", "retro" },
        { "Levitating", "pulse" },
        { "Dua Lipa", "pulse" },
        { "SZA - Kill Bill", "silk" },
        { "H.E.R.", "silk" },
        { "drake", "night" },
        { "drakeo", "" },
        { "Thinking Out Loud", "acoustic" },
        { "CHVRCHES", "synth" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchedTag(c.reference), c.tag) << c.reference;
}

TEST(StyleTags, chartsTagIsChartPop)
{
    const StyleTag* tag = matchReferenceStyleTag("hot 100");
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->label, "Chart Pop");
    EXPECT_EQ(tag->bpmMin, 98.0f);
    EXPECT_EQ(tag->bpmMax, 124.0f);
}

TEST(StyleTags, findStyleTagMatchesIdsExactly)
{
    ASSERT_NE(findStyleTag("silk"), nullptr);
    EXPECT_STREQ(findStyleTag("silk")->label, "Contemporary R&B");
    // Unlike references, ids are case-sensitive.
    EXPECT_EQ(findStyleTag("Silk"), nullptr);
    EXPECT_EQ(findStyleTag(""), nullptr);
}

TEST(StyleTags, anEmptyGenreLetsTheTagChooseTheFamily)
{
    ParsedStyle style;
    style.family = "trap";
    // Passing true lets the tag overwrite the "trap" set above with its own family.
    applyStyleTag(style, *findStyleTag("silk"), true);
    EXPECT_EQ(style.family, "rnb");
    EXPECT_EQ(style.styleTag, "silk");
    EXPECT_EQ(style.matchedReference, "Contemporary R&B");
    EXPECT_TRUE(style.isMinor);
    EXPECT_EQ(style.scaleName, "Natural Minor");
    EXPECT_FLOAT_EQ(style.swing, 0.17f);
    EXPECT_FLOAT_EQ(style.energy, 0.52f);
    EXPECT_FLOAT_EQ(style.darkness, 0.68f);
    EXPECT_FLOAT_EQ(style.leap, 0.28f);
    EXPECT_TRUE(style.hookRepeat);
    // Tempo and density are drawn from the seed, so they are held to a range instead of one value.
    EXPECT_GE(style.bpm, 72.0f);
    EXPECT_LE(style.bpm, 96.0f);
    EXPECT_NEAR(style.density, 0.4f, 0.04f);
}

// With false as the last argument the typed family rules: a tag that does not suit it is refused
// and styleTag stays empty. Here street suits trap and rnb but not drill or country.
TEST(StyleTags, aTypedGenreLimitsWhichTagsApply)
{
    const struct
    {
        const char* family;
        const char* tag;
        bool applies;
    } cases[] = {
        { "trap", "street", true },  { "trap", "silk", false },   { "country", "street", false },
        { "folk", "charts", false }, { "drill", "street", false }, { "pop", "night", true },
        { "rnb", "street", true },   { "hiphop", "retro", true },
    };
    for (const auto& c : cases)
    {
        ParsedStyle style;
        style.family = c.family;
        applyStyleTag(style, *findStyleTag(c.tag), false);
        EXPECT_EQ(style.styleTag.isNotEmpty(), c.applies) << c.family << " " << c.tag;
        // Holds for accepted and refused tags alike.
        EXPECT_EQ(style.family, c.family);
    }
}

TEST(StyleTags, streetTagIsAFixedBouncingTrapGroove)
{
    juce::Array<int> tempos;
    // Song seeds are hashes spread over 32 bits; consecutive small seeds would start the
    // generator in nearly the same place.
    for (uint32_t i = 1; i < 200; ++i)
    {
        ParsedStyle style;
        // The product wraps at 32 bits, and because the multiplier is odd, the 199 values of i
        // give 199 different seeds.
        style.seed = i * 0x9E3779B1u;
        applyStyleTag(style, *findStyleTag("street"), false);
        // Degrees count from 0 while the progression name counts from 1, so 0, 0, 5, 5 reads as
        // 1-1-6-6.
        EXPECT_EQ(style.degrees, (std::array<int32_t, 4> { 0, 0, 5, 5 }));
        EXPECT_EQ(style.progressionName, "1-1-6-6");
        EXPECT_TRUE(style.hatRolls);
        EXPECT_FLOAT_EQ(style.darkness, 0.82f);
        EXPECT_FLOAT_EQ(style.energy, 0.72f);
        // The cast drops the fraction, so a tempo of 157.9 would count as 157.
        tempos.addIfNotAlreadyThere(static_cast<int>(style.bpm));
    }
    tempos.sort();
    EXPECT_EQ(tempos, juce::Array<int>({ 156, 157, 158 }));
}

TEST(StyleTags, theSeedFixesTempoDensityAndProgression)
{
    juce::StringArray progressions;
    for (uint32_t i = 1; i < 300; ++i)
    {
        ParsedStyle first, second;
        first.seed = second.seed = i * 0x9E3779B1u;
        first.family = second.family = "pop";
        applyStyleTag(first, *findStyleTag("charts"), false);
        applyStyleTag(second, *findStyleTag("charts"), false);
        // Exact comparison is intended: the same seed must repeat the same calculation to the last
        // bit.
        EXPECT_EQ(first.bpm, second.bpm);
        EXPECT_EQ(first.density, second.density);
        EXPECT_EQ(first.progressionName, second.progressionName);
        EXPECT_FALSE(first.darkPocket);
        progressions.addIfNotAlreadyThere(first.progressionName);
    }
    // Names were gathered in the order the seeds produced them; sorting makes the comparison
    // depend only on which ones occurred. Each of the four must turn up at least once in 299
    // seeds.
    progressions.sort(false);
    EXPECT_EQ(progressions, juce::StringArray({ "1-4-6-5", "1-5-6-4", "1-6-4-7", "6-4-1-5" }));
}

TEST(StyleTags, nightTagOnHipHopOpensTheDarkPocket)
{
    ParsedStyle style;
    style.family = "hiphop";
    applyStyleTag(style, *findStyleTag("night"), false);
    EXPECT_TRUE(style.darkPocket);
}
