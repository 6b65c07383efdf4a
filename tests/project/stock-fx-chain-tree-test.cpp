/*
 * Checks how a "Stock" ValueTree becomes StockChainSettings and how the settings become a tree
 * again. stockWith builds small trees from lists of properties, readStockFxChain turns them into
 * settings, and a table of one-field readers compares the results with limits and defaults. The
 * writer is checked from the other side: unusualChain makes settings, writeStockFxChain stores
 * them, and reading the XML form has to give the same chain. Volume is treated differently on the
 * two sides, since the reader clamps it while the writer stores a finite value as held.
 */
#include "project/stock-fx-chain-tree.h"

#include "support/tree-xml.h"
#include "support/unusual-fx-settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr double infinite = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct Setting
{
    const char* child; // empty: the "Stock" tree itself
    const char* key;
    juce::var value;
};

// Applies the settings in order. A child is made at its first mention and found by name
// afterwards, so "thresh" and "inputDb" for "Limiter" end up on one child. With two Limiter
// children, a lookup by name would return the first and miss the later property.
juce::ValueTree stockWith(const std::vector<Setting>& settings)
{
    juce::ValueTree stock("Stock");
    for (const auto& setting : settings)
    {
        // A juce::ValueTree is a handle to shared data, so setting a property through target
        // changes the tree inside stock.
        juce::ValueTree target = stock;
        if (juce::String(setting.child).isNotEmpty())
        {
            target = stock.getChildWithName(setting.child);
            if (!target.isValid())
            {
                target = juce::ValueTree(setting.child);
                stock.appendChild(target, nullptr);
            }
        }
        target.setProperty(setting.key, setting.value, nullptr);
    }
    return stock;
}

// Clears the five bypass flags so that the round trip covers stages that are switched on. The
// volume of -7.5 dB lies between the reader's ends of -24 and 12 dB, so clamping does not change
// it.
StockChainSettings unusualChain()
{
    StockChainSettings chain { unusualfx::unusualChannel(2), -7.5f };
    chain.params.eq.bypass = false;
    chain.params.compBypass = false;
    chain.params.delayBypass = false;
    chain.params.reverbBypass = false;
    chain.params.limitBypass = false;
    return chain;
}
} // namespace

TEST(StockFxChainTree, AnEmptyTreeIsAnEnabledChainWithEveryStageBypassed)
{
    const StockChainSettings chain = readStockFxChain(juce::ValueTree("Stock"));
    const StemFxParams& p = chain.params;
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(chain.volumeDb, 0.0f);
    EXPECT_TRUE(p.eq.bypass);
    EXPECT_TRUE(p.compBypass);
    EXPECT_TRUE(p.delayBypass);
    EXPECT_TRUE(p.reverbBypass);
    EXPECT_TRUE(p.limitBypass);
    EXPECT_EQ(p.limitLookahead, 0.0f);
    ASSERT_EQ(p.eq.numBands, 3);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(p.eq.bands[band].gain, 0.0f) << band;
    const float knobs[] = { p.eqLow, p.eqMid, p.eqHigh, p.comp, p.delay, p.reverb, p.limit };
    const float expected[] = { 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < std::size(knobs); ++i)
        EXPECT_FLOAT_EQ(knobs[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(p.limitThresh, -0.5f);
}

TEST(StockFxChainTree, StoredValuesAreBroughtIntoTheChainsRanges)
{
    using Read = double (*)(const StockChainSettings&);
    // A row puts its settings into a new tree and compares the one field that read picks.
    // Captureless lambdas convert to the plain function pointer, and each turns its field into a
    // double, so float and integer fields share one table.
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        Read read;
        double expected;
    };
    const Read volume = [](const StockChainSettings& c) { return double(c.volumeDb); };
    const Read input = [](const StockChainSettings& c) { return double(c.params.limitInput); };
    const Read threshold = [](const StockChainSettings& c) { return double(c.params.limitThresh); };
    const Read ceiling = [](const StockChainSettings& c) { return double(c.params.limitCeil); };
    const Read delayLowCut = [](const StockChainSettings& c) { return double(c.params.delayLowCut); };
    const Read delayHighCut = [](const StockChainSettings& c) { return double(c.params.delayHighCut); };
    const Read delayDivision = [](const StockChainSettings& c) { return double(c.params.delayDivision); };
    const Read reverbDivision = [](const StockChainSettings& c) { return double(c.params.reverbDivision); };
    const Read reverbType = [](const StockChainSettings& c) { return double(c.params.reverbType); };
    const Read reverbWidth = [](const StockChainSettings& c) { return double(c.params.reverbWidth); };
    const Read delayWidth = [](const StockChainSettings& c) { return double(c.params.delayWidth); };
    const Read compThresh = [](const StockChainSettings& c) { return double(c.params.compThresh); };
    const Read compAttack = [](const StockChainSettings& c) { return double(c.params.compAttack); };
    const Read compRatio = [](const StockChainSettings& c) { return double(c.params.compRatio); };
    const Read reverbHighCut = [](const StockChainSettings& c) { return double(c.params.reverbHighCut); };

    // A gain of NaN becomes 0, while an infinite gain goes to the top, 12. A low cut has two
    // rules: 10 is raised to 20, but 0 and below mean off and read as 0. A division of 1e300 does
    // not fit an int, so it has to be limited before any conversion to one. A limiter "thresh" of
    // -3.5 is converted, not copied: it gives a drive of 3 and a threshold of -2.25, and a stored
    // inputDb takes precedence for the drive.
    const std::vector<Case> cases {
        { "gain above the top", { { "", "gain", 20.0 } }, volume, 12.0 },
        { "gain below the bottom", { { "", "gain", -40.0 } }, volume, -24.0 },
        { "infinite gain", { { "", "gain", infinite } }, volume, 12.0 },
        { "gain that is not a number", { { "", "gain", notANumber } }, volume, 0.0 },
        { "older threshold gives the drive", { { "Limiter", "thresh", -3.5 } }, input, 3.0 },
        { "older threshold gives the threshold", { { "Limiter", "thresh", -3.5 } }, threshold, -2.25 },
        { "older threshold beside a drive", { { "Limiter", "thresh", -3.5 }, { "Limiter", "inputDb", 1.0 } }, input, 1.0 },
        { "older ceiling alone", { { "Limiter", "ceiling", -2.0 } }, ceiling, -2.0 },
        { "ceiling beats the older ceiling", { { "Limiter", "ceiling", -2.0 }, { "Limiter", "ceilingDb", -1.0 } }, ceiling, -1.0 },
        { "low cut below 20 Hz", { { "Delay", "lowCut", 10.0 } }, delayLowCut, 20.0 },
        { "low cut 0 is off", { { "Delay", "lowCut", 0.0 } }, delayLowCut, 0.0 },
        { "negative low cut is off", { { "Delay", "lowCut", -5.0 } }, delayLowCut, 0.0 },
        { "low cut minus infinity is off", { { "Delay", "lowCut", -infinite } }, delayLowCut, 0.0 },
        { "high cut below 1000 Hz", { { "Delay", "highCut", 500.0 } }, delayHighCut, 1000.0 },
        { "high cut at 19999.5 is off", { { "Delay", "highCut", 19999.5 } }, delayHighCut, 20000.0 },
        { "high cut above the top is off", { { "Delay", "highCut", 30000.0 } }, delayHighCut, 20000.0 },
        { "high cut that is not a number", { { "Reverb", "highCut", notANumber } }, reverbHighCut, 12000.0 },
        { "delay division beyond the last", { { "Delay", "division", 20 } }, delayDivision, 13.0 },
        { "reverb division beyond the last", { { "Reverb", "division", 20 } }, reverbDivision, 11.0 },
        { "negative reverb division", { { "Reverb", "division", -1 } }, reverbDivision, 0.0 },
        { "huge delay division", { { "Delay", "division", 1e300 } }, delayDivision, 13.0 },
        { "reverb type beyond the last", { { "Reverb", "type", 9 } }, reverbType, 5.0 },
        { "reverb width above 1", { { "Reverb", "width", 1.2 } }, reverbWidth, 1.0 },
        { "delay width 1.2 is playable", { { "Delay", "width", 1.2 } }, delayWidth, 1.2 },
        { "compressor threshold above 0 dB", { { "Compressor", "thresh", 3.0 } }, compThresh, 0.0 },
        { "compressor attack 0", { { "Compressor", "attack", 0.0 } }, compAttack, 0.1 },
        { "ratio that is not a number", { { "Compressor", "ratio", notANumber } }, compRatio, 1.0 },
        { "ratio as text of a huge number", { { "Compressor", "ratio", "1e400" } }, compRatio, 20.0 },
    };

    for (const auto& c : cases)
    {
        const juce::ValueTree tree = stockWith(c.settings);
        EXPECT_NEAR(c.read(readStockFxChain(tree)), c.expected, 1e-6) << c.name;
        // JUCE hands back properties loaded from XML as strings, so the second read shows that
        // text gives the same number. The tolerance absorbs float rounding: 1.2f differs from 1.2
        // by about 5e-8.
        EXPECT_NEAR(c.read(readStockFxChain(treexml::throughXml(tree))), c.expected, 1e-6) << c.name << " (XML)";
    }
}

TEST(StockFxChainTree, AChainInRangeRoundTripsThroughXml)
{
    const StockChainSettings written = unusualChain();
    const juce::ValueTree tree = writeStockFxChain(written);
    const StockChainSettings read = readStockFxChain(treexml::throughXml(tree));

    // A value that writer and reader both dropped would still compare equal here, so the checks
    // below also compare with written and with fixed numbers.
    EXPECT_TRUE(writeStockFxChain(read).isEquivalentTo(tree));
    EXPECT_EQ(read.volumeDb, written.volumeDb);
    EXPECT_EQ(read.params.enabled, written.params.enabled);
    // The default equaliser has three bands, so a fourth one shows that the bands came from the
    // tree.
    EXPECT_EQ(read.params.eq.numBands, 4);
    EXPECT_EQ(read.params.eq.bands[3].type, eqtype::lowPass);
    StemFxParams expectedKnobs = written.params;
    stemFxKnobPositions(expectedKnobs);
    EXPECT_FLOAT_EQ(read.params.comp, expectedKnobs.comp);
    EXPECT_FLOAT_EQ(read.params.limit, 0.5f);
    EXPECT_FLOAT_EQ(read.params.limitThresh, -2.25f);
}

TEST(StockFxChainTree, TheWriterStoresOnlyPlayableStagesButTheVolumeAsHeld)
{
    // Division 40 is stored as 13, width 1.4 as 1 and a NaN ratio as 1, the values the reader
    // would also settle on. The gain of 20 is stored unchanged, although reading it back would
    // give 12.
    StockChainSettings chain = defaultStockChain();
    chain.volumeDb = 20.0f;
    chain.params.delayDivision = 40;
    chain.params.reverbWidth = 1.4f;
    chain.params.compRatio = std::numeric_limits<float>::quiet_NaN();
    const juce::ValueTree tree = writeStockFxChain(chain);

    EXPECT_EQ(static_cast<double>(tree["gain"]), 20.0);
    EXPECT_EQ(static_cast<int>(tree.getChildWithName("Delay")["division"]), 13);
    EXPECT_EQ(static_cast<double>(tree.getChildWithName("Reverb")["width"]), 1.0);
    EXPECT_EQ(static_cast<double>(tree.getChildWithName("Compressor")["ratio"]), 1.0);

    // tree was written before this change and keeps its contents, so the order check below can
    // still use it.
    chain.volumeDb = std::numeric_limits<float>::quiet_NaN();
    const juce::ValueTree unplayable = writeStockFxChain(chain);
    EXPECT_EQ(static_cast<double>(unplayable["gain"]), 0.0) << "the framework cannot write NaN as text";
    EXPECT_TRUE(unplayable.toXmlString().isNotEmpty());

    const char* order[] = { "ParametricEq", "Compressor", "Delay", "Reverb", "Limiter" };
    ASSERT_EQ(tree.getNumChildren(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(tree.getChild(i).hasType(order[i])) << i;
}

// The presence of the child is what switches the equaliser on: without a ParametricEq the stage
// reads as bypassed, and an empty one reads as active with three default bands.
TEST(StockFxChainTree, AnEqualiserWithoutBandsIsTheFlatDefaultSwitchedOn)
{
    juce::ValueTree stock("Stock");
    stock.appendChild(juce::ValueTree("ParametricEq"), nullptr);
    const StemFxParams p = readStockFxChain(stock).params;
    EXPECT_FALSE(p.eq.bypass);
    ASSERT_EQ(p.eq.numBands, 3);
    EXPECT_EQ(p.eq.bands[0].type, eqtype::lowShelf);
    EXPECT_EQ(p.eq.bands[2].freq, 3200.0f);
}
