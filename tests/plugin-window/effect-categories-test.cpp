/*
 * Checks how effects are sorted into numbered categories, in what order a category lists them and
 * what text a list row shows. Each test builds bare plug-in descriptions in memory and hands them
 * to the functions under test, so no plug-in is loaded. Category 0 asks for the whole list, while
 * 8 is the answer when neither the category text nor the name gives a kind.
 */
#include "plugin-window/effect-categories.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription effect(const juce::String& maker, const juce::String& name, const juce::String& category = {})
{
    juce::PluginDescription description;
    description.manufacturerName = maker;
    description.name = name;
    description.category = category;
    description.pluginFormatName = "VST3";
    return description;
}

// Keeps the order of the input, so comparing the result with a list checks the sorting as well as
// the membership.
juce::StringArray namesOf(const juce::Array<juce::PluginDescription>& effects)
{
    juce::StringArray names;
    for (const auto& description : effects)
        names.add(description.name);
    return names;
}
} // namespace

TEST(EffectCategories, aTextTakesTheFirstKindOfEffectItNames)
{
    // The order of the checks decides, not the position in the text: "Echo Room" gives 3 although
    // the echo comes first, and "Delay Compressor" gives 4 rather than 2. Likewise "frequency
    // shifter" is 1 while "Pitch Shift" is 7.
    const struct
    {
        const char* text;
        int category;
    } cases[] = {
        { "Fx|Reverb", 3 },      { "Plate", 3 },          { "Echo Room", 3 },     { "Delay", 4 },
        { "Tape ECHO", 4 },      { "Delay Compressor", 4 }, { "Fx|Dynamics", 2 }, { "De-Esser", 2 },
        { "Noise Gate", 2 },     { "Maximizer", 2 },      { "Fx|EQ", 1 },         { "frequency shifter", 1 },
        { "Lowpass", 1 },        { "Chorus", 5 },         { "Phaser", 5 },        { "Overdrive", 6 },
        { "BitCrusher", 6 },     { "Pitch Shift", 7 },    { "Autotune", 7 },      { "Fx", 8 },
        { "", 8 },               { "Analyzer", 8 },
    };
    for (const auto& row : cases)
        EXPECT_EQ(classifyEffectCategory(row.text), row.category) << row.text;
}

TEST(EffectCategories, anEffectIsClassedByItsCategoryTextThenByWellKnownNamesThenByItsName)
{
    // A category text that gives only 8, such as "Fx", passes the decision on to the name.
    // Well-known names count at the start of the name in either case, so "pro-l 2" is 2 but "My
    // Pro-Q" stays 8. "Fx|Filter" already gives 1, so "Pro-R" is not consulted.
    const struct
    {
        const char* category;
        const char* name;
        int expected;
    } cases[] = {
        { "Fx|Reverb", "Space Delay", 3 }, { "Fx", "Room Delay", 3 }, { "Fx", "Pro-MB", 2 }, { "Fx", "Pro-R 2", 3 },
        { "Fx", "Pro-Q 3", 1 },            { "Fx", "pro-l 2", 2 },    { "Fx", "My Pro-Q", 8 }, { "Fx", "Stereo", 8 },
        { "", "Tape Echo", 4 },            { "Fx|Filter", "Pro-R", 1 },
    };
    for (const auto& row : cases)
        EXPECT_EQ(effectCategoryOf(effect("Maker", row.name, row.category)), row.expected)
            << row.category << " / " << row.name;
}

TEST(EffectCategories, effectsSortByMakerAndNameIgnoringCase)
{
    // The effect without a maker lands between Acme and Zeta, where its own name falls, and not at
    // the front as an empty maker would.
    const juce::Array<juce::PluginDescription> effects { effect("acme", "Beta"), effect("Zeta", "Alpha"),
                                                         effect("Acme", "Alpha"), effect("", "Mid") };
    EXPECT_EQ(namesOf(effectsInCategory(effects, 0)), juce::StringArray({ "Alpha", "Beta", "Mid", "Alpha" }));
    EXPECT_EQ(effectsInCategory(effects, 0)[2].manufacturerName, "");
    EXPECT_EQ(effectsInCategory(effects, 0)[3].manufacturerName, "Zeta");
    EXPECT_TRUE(effectSortsBefore(effect("Acme", "Alpha"), effect("acme", "Beta")));
    EXPECT_FALSE(effectSortsBefore(effect("acme", "Beta"), effect("Acme", "Alpha")));
    // Entries that differ only in case count as equal, and a sort predicate must answer false for
    // equals.
    EXPECT_FALSE(effectSortsBefore(effect("ACME", "x"), effect("acme", "X")));
}

TEST(EffectCategories, allListsEveryEffectAndACategoryOnlyItsOwn)
{
    // Given in the order B, A, C, so the full list shows the sorting. The third effect reaches
    // category 2 through its name, as "Fx" alone says nothing.
    const juce::Array<juce::PluginDescription> effects { effect("B", "Hall", "Fx|Reverb"), effect("A", "Scope", "Fx"),
                                                         effect("C", "Pro-C 2", "Fx") };
    EXPECT_EQ(namesOf(effectsInCategory(effects, 0)), juce::StringArray({ "Scope", "Hall", "Pro-C 2" }));
    EXPECT_EQ(namesOf(effectsInCategory(effects, 3)), juce::StringArray({ "Hall" }));
    EXPECT_EQ(namesOf(effectsInCategory(effects, 2)), juce::StringArray({ "Pro-C 2" }));
    EXPECT_EQ(namesOf(effectsInCategory(effects, 8)), juce::StringArray({ "Scope" }));
    EXPECT_TRUE(effectsInCategory(effects, 4).isEmpty());
}

TEST(EffectCategories, aRowNamesMakerEffectAndFormat)
{
    auto description = effect("mda", "Stereo");
    // Replaces the VST3 that the helper fills in, which shows that the format is read from the
    // description.
    description.pluginFormatName = "LV2";
    EXPECT_EQ(effectRowText(description), "mda - Stereo [LV2]");
}
