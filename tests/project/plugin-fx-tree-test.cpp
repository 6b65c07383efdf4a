/*
 * Writes an effect rack into a value tree, reads it back and compares the two, both on the tree
 * itself and after a pass through XML text. The helpers build one plug-in description, take its
 * identity from its XML, and fill slots with state bytes derived from a seed, so a test can
 * recompute the expected bytes from the seed. Reading takes the tree and a catalogue of installed
 * plug-ins; a slot whose plug-in is not in the catalogue keeps its data and gains a message, which
 * the export check then reports. Other tests hand the reader damaged slots, state texts and empty
 * trees.
 */
#include "project/plugin-fx-tree.h"

#include "project/stock-fx-chain-tree.h"

#include "support/tree-xml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription echoEffect()
{
    juce::PluginDescription description;
    description.name = "Space Echo";
    description.descriptiveName = "Space Echo";
    description.pluginFormatName = "VST3";
    description.manufacturerName = "Test Audio";
    description.fileOrIdentifier = "/usr/lib/vst3/Space Echo.vst3";
    // The value is above the largest int, so the cast gives a negative id and the round trips
    // cover ids with the top bit set.
    description.uniqueId = static_cast<int>(0xF00DFACE);
    description.deprecatedUid = 0x1234;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

juce::String descriptionText(const juce::PluginDescription& description)
{
    return description.createXml()->toString();
}

// Goes through the XML text because that is what a slot stores. The result is dereferenced without
// a check, so the description must be one that yields an identity.
PluginIdentity identityOf(const juce::PluginDescription& description)
{
    return *pluginIdentityOf(descriptionText(description));
}

juce::MemoryBlock stateBytes(int seed)
{
    juce::MemoryBlock block;
    // Takes one byte of the running seed at a time; with seed 1 on a little-endian machine the
    // bytes are 8, 15, 22 and so on. The 37 bytes are 296 bits, which do not divide evenly into
    // six-bit characters, so the text form ends in a partly filled one.
    for (int i = 0; i < 37; ++i)
        block.append(&(seed += 7), 1);
    return block;
}

SavedEffectSlot savedSlot(const juce::PluginDescription& description, int seed, bool bypass)
{
    SavedEffectSlot slot;
    slot.descriptionXml = descriptionText(description);
    slot.plugin = identityOf(description);
    slot.state = stateBytes(seed);
    slot.bypass = bypass;
    return slot;
}

// The index is a var rather than an int so that a case can pass text or no value at all. Track 1
// and part 2 are fixed, which is why the reader's result is looked up under { 1, 2 }.
juce::ValueTree slotChild(const juce::var& index, const juce::String& description)
{
    juce::ValueTree slot("Slot");
    slot.setProperty("track", 1, nullptr);
    slot.setProperty("part", 2, nullptr);
    slot.setProperty("index", index, nullptr);
    slot.setProperty("description", description, nullptr);
    slot.setProperty("state", stateBytes(3).toBase64Encoding(), nullptr);
    return slot;
}

EffectRackContents rackWithTwoEffectsAndAChain()
{
    EffectRackContents rack;
    rack.hosted[{ 3, 1 }][0] = savedSlot(echoEffect(), 1, false);
    // Slot 1 stays empty between the two used slots, so a reader that packed the effects together
    // would put this one in the wrong place.
    rack.hosted[{ 3, 1 }][2] = savedSlot(echoEffect(), 2, true);
    StockChainSettings chain = defaultStockChain();
    chain.volumeDb = -3.0f;
    chain.params.compBypass = false;
    chain.params.compRatio = 4.0f;
    rack.stock[{ 2, 0 }] = chain;
    rack.stock[{ -1, -1 }] = defaultStockChain();
    return rack;
}
} // namespace

TEST(PluginFxTree, EffectsComeBackInTheirSlotsWithStateAndBypass)
{
    const EffectRackContents written = rackWithTwoEffectsAndAChain();
    const juce::ValueTree tree = writePluginFx(written);
    const PluginCatalogue installed { identityOf(echoEffect()) };

    // The direct tree holds typed values, while the one that went through XML holds text, so the
    // reader has to accept both forms.
    for (const auto& stored : { tree, treexml::throughXml(tree) })
    {
        const EffectRackContents read = readPluginFx(stored, installed);
        ASSERT_EQ(read.hosted.size(), 1u);
        const SavedEffectChannel& channel = read.hosted.at({ 3, 1 });
        for (int index : { 0, 2 })
        {
            const SavedEffectSlot& slot = channel[static_cast<size_t>(index)];
            const SavedEffectSlot& original = written.hosted.at({ 3, 1 })[static_cast<size_t>(index)];
            EXPECT_EQ(slot.plugin.name, "Space Echo");
            EXPECT_EQ(slot.state, original.state) << index;
            EXPECT_EQ(slot.bypass, original.bypass) << index;
            EXPECT_TRUE(slot.message.isEmpty()) << index;
        }
        EXPECT_FALSE(channel[1].isUsed());
        EXPECT_FALSE(channel[3].isUsed());
        ASSERT_EQ(read.stock.count({ 2, 0 }), 1u);
        EXPECT_EQ(read.stock.at({ 2, 0 }).volumeDb, -3.0f);
        EXPECT_EQ(read.stock.at({ 2, 0 }).params.compRatio, 4.0f);
        EXPECT_EQ(read.stock.count({ -1, -1 }), 1u);
    }
}

// The rack gives four children: slots 0 and 2 of one channel, then the two chains. The chain keyed
// { -1, -1 } comes before { 2, 0 } although it was added later, so the order follows the keys.
TEST(PluginFxTree, EverySlotIsWrittenBeforeEveryStockChain)
{
    const juce::ValueTree tree = writePluginFx(rackWithTwoEffectsAndAChain());
    ASSERT_EQ(tree.getNumChildren(), 4);
    EXPECT_TRUE(tree.getChild(0).hasType("Slot"));
    EXPECT_TRUE(tree.getChild(1).hasType("Slot"));
    EXPECT_EQ(static_cast<int>(tree.getChild(1)["index"]), 2);
    EXPECT_TRUE(tree.getChild(2).hasType("Stock"));
    EXPECT_TRUE(tree.getChild(3).hasType("Stock"));
    EXPECT_EQ(static_cast<int>(tree.getChild(3)["track"]), 2);
}

TEST(PluginFxTree, AnUninstalledEffectKeepsItsSavedFormAndIsSavedAgainUnchanged)
{
    const juce::ValueTree tree = treexml::throughXml(writePluginFx(rackWithTwoEffectsAndAChain()));
    juce::PluginDescription other = echoEffect();
    // Name, format and file still match; the changed id alone must make the saved effect count as
    // not installed.
    other.uniqueId = 7;
    const EffectRackContents read = readPluginFx(tree, { identityOf(other) });

    const SavedEffectSlot& slot = read.hosted.at({ 3, 1 })[0];
    EXPECT_EQ(slot.message, pluginNotInstalledMessage);
    EXPECT_EQ(slot.state, stateBytes(1));
    const juce::ValueTree again = writePluginFx(read);
    // The first two children are the slots. Values are compared as strings because the first tree
    // came from XML and holds text, while the second may hold numbers and booleans.
    for (int i = 0; i < 2; ++i)
        for (const char* key : { "track", "part", "index", "bypass", "description", "state" })
            EXPECT_EQ(again.getChild(i)[key].toString(), tree.getChild(i)[key].toString()) << key;
}

TEST(PluginFxTree, AnExportRefusesTheFirstPlayingEffectThatCannotRun)
{
    // With an empty catalogue both effects carry the message, but slot 2 was saved bypassed, so
    // slot 0 is the one reported. Bypassing that too leaves nothing that blocks an export.
    EffectRackContents rack = readPluginFx(writePluginFx(rackWithTwoEffectsAndAChain()), {});
    EXPECT_EQ(firstUnplayableEffect(rack), juce::String("Space Echo: ") + pluginNotInstalledMessage);

    rack.hosted.at({ 3, 1 })[0].bypass = true;
    EXPECT_TRUE(firstUnplayableEffect(rack).isEmpty()) << "a bypassed effect is not played";
}

TEST(PluginFxTree, SlotsThatNameNoUsablePlaceOrPluginAreSkipped)
{
    struct Case
    {
        const char* name;
        juce::var index;
        juce::String description;
        bool read;
    };
    const juce::String echo = descriptionText(echoEffect());
    // A channel's slots run from 0 to 3, so 4 and -1 are the nearest indexes outside. None of the
    // cases uses index 1, which belongs to the valid slot added beside them.
    const Case cases[] {
        { "index 4", 4, echo, false },
        { "index -1", -1, echo, false },
        { "missing index", juce::var(), echo, false },
        { "index as text", "3", echo, true },
        { "description that is not XML", 0, "<PLUGIN name=", false },
        { "description of something else", 0, "<INSTRUMENT name=\"x\"/>", false },
        { "description with a document type", 0, "<!DOCTYPE a [<!ENTITY e \"x\">]><PLUGIN name=\"&e;\"/>", false },
        { "empty description", 0, "", false },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree("PluginFx");
        tree.appendChild(slotChild(c.index, c.description), nullptr);
        // Added after the case's slot, so a reader that gave up at the first bad slot would lose
        // this one and fail the test.
        tree.appendChild(slotChild(1, echo), nullptr);
        const EffectRackContents read = readPluginFx(tree, {});
        ASSERT_EQ(read.hosted.size(), 1u) << c.name;
        const SavedEffectChannel& channel = read.hosted.at({ 1, 2 });
        EXPECT_TRUE(channel[1].isUsed()) << c.name << ": the other slot is still read";
        int used = 0;
        for (const auto& slot : channel)
            used += slot.isUsed() ? 1 : 0;
        EXPECT_EQ(used, c.read ? 2 : 1) << c.name;
    }
}

// The text is a byte count, a dot and six-bit characters. "3.AAAA" holds 4 x 6 = 24 bits, just the
// 3 bytes announced, while "5.AA" holds 12 bits for 5 bytes and is refused. Negative, overflowing
// or very large counts and a leading space give an empty state too.
TEST(PluginFxTree, AStateTextThatDoesNotDecodeGivesAnEmptyState)
{
    struct Case
    {
        const char* text;
        size_t bytes;
    };
    const Case cases[] {
        { "3.AAAA", 3 },
        { "0.", 0 },
        { "", 0 },
        { "no dot", 0 },
        { "-1.AAAA", 0 },
        { "99999999999999999999.AAAA", 0 },
        { "4000000000.AAAA", 0 },
        { "5.AA", 0 },
        { " 3.AAAA", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stateFromText(c.text).getSize(), c.bytes) << c.text;
    const juce::MemoryBlock bytes = stateBytes(9);
    EXPECT_EQ(stateFromText(bytes.toBase64Encoding()), bytes);
}

TEST(PluginFxTree, AnAbsentOrEmptyTreeIsAnEmptyRack)
{
    // The first tree is invalid, the second is valid but has no children; both must read as empty.
    for (const auto& tree : { juce::ValueTree(), juce::ValueTree("PluginFx") })
    {
        const EffectRackContents read = readPluginFx(tree, {});
        EXPECT_TRUE(read.hosted.empty());
        EXPECT_TRUE(read.stock.empty());
    }
}

// A changed name still matches, while a change of format, file or older id alone breaks the match.
// The main id is varied in the test of the uninstalled effect.
TEST(PluginFxTree, ThePluginIsKnownByFormatIdentifierAndIds)
{
    const PluginIdentity echo = identityOf(echoEffect());
    EXPECT_EQ(echo.uniqueId, static_cast<int>(0xF00DFACE));
    EXPECT_EQ(echo.deprecatedUid, 0x1234);
    EXPECT_EQ(echo.identifier, "/usr/lib/vst3/Space Echo.vst3");

    juce::PluginDescription renamed = echoEffect();
    renamed.name = "Space Echo 2";
    juce::PluginDescription otherFormat = echoEffect();
    otherFormat.pluginFormatName = "LV2";
    juce::PluginDescription otherFile = echoEffect();
    otherFile.fileOrIdentifier = "/elsewhere/Space Echo.vst3";
    juce::PluginDescription otherUid = echoEffect();
    otherUid.deprecatedUid = 99;
    EXPECT_TRUE(catalogueHolds({ identityOf(renamed) }, echo));
    for (const auto& other : { otherFormat, otherFile, otherUid })
        EXPECT_FALSE(catalogueHolds({ identityOf(other) }, echo)) << other.pluginFormatName << other.fileOrIdentifier;
}
