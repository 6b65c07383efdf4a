// Stored trees damaged at random, thousands of times from one seed: wrong types, missing
// children and properties, huge and non-finite numbers, junk text. Every reader must come
// back without a crash and leave a model the studio can play and save again.
#include "project/arrangement-tree.h"
#include "project/part-mix-tree.h"
#include "project/plugin-fx-tree.h"
#include "project/stock-fx-chain-tree.h"
#include "support/tree-xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The fixed seed makes the mt19937 engine repeat the same sequence on every run. How the standard
// distributions turn that sequence into values is left to each standard library, so the same
// document number may hold other damage on another platform.
constexpr unsigned damageSeed = 20261217;
constexpr int damagedSongs = 2000;
constexpr int damagedPartMixes = 400;
constexpr int mostDamagePerDocument = 8;

// The types retype picks from. The pick may hit the type a tree already has, in which case the
// tree is replaced by an equal one and nothing is damaged.
const char* const treeTypes[] { "Arrangement", "PluginFx", "Slot", "Stock", "Track", "Part", "Note", "PartMixFx",
                                "StemMixFx", "Stem", "ParametricEq", "EqBand", "Compressor", "Delay", "Reverb",
                                "Limiter", "Other" };

// Used both for the slots in the sample rack and for the catalogue of installed plug-ins in the
// test, so a slot that escapes damage names a plug-in the catalogue holds.
juce::String pluginDescription()
{
    juce::XmlElement plugin("PLUGIN");
    plugin.setAttribute("name", "Space Echo");
    plugin.setAttribute("format", "VST3");
    plugin.setAttribute("file", "/usr/lib/vst3/Space Echo.vst3");
    plugin.setAttribute("uniqueId", "f00dface");
    plugin.setAttribute("uid", "1234");
    return plugin.toString();
}

EffectRackContents sampleRack()
{
    EffectRackContents rack;
    SavedEffectSlot slot;
    slot.descriptionXml = pluginDescription();
    // Dereferenced without a check, so the description above must stay one that pluginIdentityOf
    // can identify.
    slot.plugin = *pluginIdentityOf(slot.descriptionXml);
    slot.state.append("settings", 8);
    rack.hosted[{ 3, 1 }][0] = slot;
    // Set after the first slot has been stored and before the second, so only the one under { -1,
    // -1 } takes the changed flag.
    slot.bypass = true;
    rack.hosted[{ -1, -1 }][3] = slot;
    StockChainSettings chain = defaultStockChain();
    chain.params.compBypass = false;
    chain.params.delayBypass = false;
    chain.params.eq.numBands = 5;
    rack.stock[{ 2, 0 }] = chain;
    rack.stock[{ 100, -1 }] = defaultStockChain();
    return rack;
}

Arrangement sampleSong()
{
    Arrangement song;
    labelTracks(song);
    for (int track = 0; track < kTrackCount; ++track)
    {
        addPart(song, static_cast<TrackId>(track), "Layer", "lead", 0.7f);
        // Each track gets three notes, 960 ticks apart. For track 2 the middle one starts at 960
        // with pitch 40 + 10 + 1 = 51 and slides to 60, while its neighbours carry -1. The pitch
        // formula stays within 127 up to track index 17.
        for (int i = 0; i < 3; ++i)
            addNote(song, static_cast<TrackId>(track), 0, i * 960, 240, 40 + track * 5 + i, 90, i == 1 ? 60.0f : -1.0f);
    }
    return song;
}

// Damage may retype any tree but the outermost one, so each sample lies inside a folder tree.
juce::ValueTree inFolder(const juce::ValueTree& tree)
{
    juce::ValueTree folder("Project");
    folder.appendChild(tree, nullptr);
    return folder;
}

juce::ValueTree sampleSongDocument()
{
    return inFolder(writeArrangement(sampleSong(), sampleRack()));
}

// Two of the eight part layers: enough of every kind of tree, at a quarter of the cost.
juce::ValueTree samplePartMixDocument(LayerFxBank& bank)
{
    {
        // The lock covers just the changes to the bank. It is released at the closing brace,
        // before writePartMixFx is handed the same bank.
        const juce::ScopedLock scoped(bank.lock);
        bank.partGainDb[2][5] = -7.5f;
        bank.banks[4].params[1].enabled = true;
        bank.banks[4].params[1].reverb = 0.5f;
        // Comes after the knobs are set, so that it works from the new reverb value.
        stemFxFromKnobs(bank.banks[4].params[1]);
    }
    juce::ValueTree partMix;
    writePartMixFx(partMix, bank);
    // Counts down because removing a child moves the later ones forward. Counting up, removing
    // layer 0 would put layer 1 at index 0 and the next step would pass over it. Layers 2 and 4
    // stay because they hold the changes made above.
    for (int layer = fxLayerCount - 1; layer >= 0; --layer)
        if (layer != 2 && layer != 4)
            partMix.removeChild(layer, nullptr);
    return inFolder(partMix);
}

// Lists the tree itself first, then its descendants, parents before children. A ValueTree is a
// handle to shared data, so changing a collected node changes the document it came from;
// damageOnce relies on this.
void collectNodes(const juce::ValueTree& tree, std::vector<juce::ValueTree>& nodes)
{
    nodes.push_back(tree);
    for (const auto& child : tree)
        collectNodes(child, nodes);
}

// Makes damaged copies of a document. All choices draw on one generator in a fixed order, so one
// more or one fewer draw anywhere changes every document that follows. A single document can't be
// produced again without first producing those before it.
class Damage
{
public:
    Damage(const juce::ValueTree& song, const juce::ValueTree& partMix) : random(damageSeed)
    {
        collectKeys(song);
        collectKeys(partMix);
    }

    /** Damages a copy; one that will be stored as XML gets only values XML can hold. */
    juce::ValueTree damagedCopy(const juce::ValueTree& document, bool forXml)
    {
        // A deep copy, so that damage does not pile up in the sample document from one round to
        // the next.
        juce::ValueTree damaged = document.createCopy();
        // Gives 1 to 8 attempts. Some change nothing, for example removing a child from a node
        // that has none.
        const int count = 1 + pick(mostDamagePerDocument);
        for (int i = 0; i < count; ++i)
            damageOnce(damaged, forXml);
        return forXml ? treexml::throughXml(damaged) : damaged;
    }

private:
    // Returns 0 to count - 1, both included. The distribution needs a count of at least 1, so
    // callers check that a node has properties or children before picking among them.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    // Keeps each property name once, so a name found on hundreds of notes is as likely to be
    // picked as one found on a single tree. Names from both documents go into one list, which lets
    // a song receive properties that belong to a part mix.
    void collectKeys(const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
            keys.addIfNotAlreadyThere(tree.getPropertyName(i));
        for (const auto& child : tree)
            collectKeys(child);
    }

    juce::var junk(bool forXml)
    {
        if (forXml)
            return junkScalar();
        switch (pick(3))
        {
        case 0: return junkScalar();
        case 1: return juce::Array<juce::var> { 1, "two" };
        default: return junkNumber();
        }
    }

    juce::var junkNumber()
    {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        switch (pick(12))
        {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return infinity;
        case 2: return -infinity;
        case 3: return 1e300;
        case 4: return -1e300;
        case 5: return std::numeric_limits<juce::int64>::max();
        case 6: return std::numeric_limits<juce::int64>::min();
        // The smallest int has no positive counterpart, so code that negates it or takes its
        // absolute value overflows.
        case 7: return std::numeric_limits<int>::min();
        case 8: return -1;
        case 9: return std::uniform_int_distribution<int>(-1000, 1000)(random);
        case 10: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
        default: return pick(2) == 0;
        }
    }

    // Anything XML text can hold: numbers and flags of every size, and junk text.
    juce::var junkScalar()
    {
        switch (pick(12))
        {
        case 0: return junkNumber();
        case 1: return junkNumber();
        case 2: return "";
        case 3: return "nan";
        case 4: return "-inf";
        // Looks like an ordinary number but lies beyond the largest double, about 1.8e308.
        case 5: return "1e999";
        case 6: return " 12 ";
        case 7: return "99999999999999999999.AAAA";
        case 8: return "<PLUGIN name=\"Other\" format=\"LV2\"/>";
        case 9: return "{\"path\": \"/dev/zero\", \"bpm\": 120}";
        case 10: return "-5.AAAA";
        // Each repeat is one character but two bytes in UTF-8. With 0 to 39 repeats the text can
        // be empty, or 39 characters in 78 bytes, which tells apart code that counts characters
        // from code that counts bytes.
        default: return juce::String::repeatedString("\xc3\xa9", pick(40));
        }
    }

    void damageOnce(juce::ValueTree& document, bool forXml)
    {
        std::vector<juce::ValueTree> nodes;
        // Collected anew for every attempt, because the attempt before may have removed, added or
        // replaced nodes.
        collectNodes(document, nodes);
        juce::ValueTree node = nodes[static_cast<size_t>(pick(static_cast<int>(nodes.size())))];
        switch (pick(6))
        {
        case 0:
            // Overwrites the property if the node has it and otherwise adds it, often to a type of
            // tree that never carries it.
            node.setProperty(keys[pick(keys.size())], junk(forXml), nullptr);
            break;
        case 1:
            if (node.getNumProperties() > 0)
                node.removeProperty(node.getPropertyName(pick(node.getNumProperties())), nullptr);
            break;
        case 2:
            if (node.getNumChildren() > 0)
                node.removeChild(pick(node.getNumChildren()), nullptr);
            break;
        case 3:
            retype(node);
            break;
        case 4:
            if (node.getNumChildren() > 0)
            {
                // The copy is taken before the new parent is chosen. It has no parent of its own,
                // so it can go under any node, even the one it was copied from, without making a
                // loop.
                juce::ValueTree copy = node.getChild(pick(node.getNumChildren())).createCopy();
                nodes[static_cast<size_t>(pick(static_cast<int>(nodes.size())))].appendChild(copy, nullptr);
            }
            break;
        default:
            node.removeAllChildren(nullptr);
            break;
        }
    }

    // The type of a ValueTree is fixed when it is made, so a new tree takes over the properties
    // and children and then the place of the old one. The outermost tree has no parent to hold a
    // replacement and is left alone.
    void retype(juce::ValueTree& node)
    {
        juce::ValueTree parent = node.getParent();
        if (!parent.isValid())
            return;
        // Read before the removal so the replacement lands in the same position. With five
        // children and index 2, four remain and inserting at 2 restores the order.
        const int index = parent.indexOf(node);
        juce::ValueTree renamed(treeTypes[pick(static_cast<int>(std::size(treeTypes)))]);
        renamed.copyPropertiesAndChildrenFrom(node, nullptr);
        parent.removeChild(index, nullptr);
        parent.addChild(renamed, index, nullptr);
    }

    std::mt19937 random;
    juce::Array<juce::Identifier> keys;
};

bool everyNumberIsFinite(const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const juce::var& value = tree.getProperty(tree.getPropertyName(i));
        // Looks at values stored as doubles only. Whole numbers are finite anyway, and text such
        // as "nan" passes.
        if (value.isDouble() && !std::isfinite(static_cast<double>(value)))
            return false;
    }
    for (const auto& child : tree)
        if (!everyNumberIsFinite(child))
            return false;
    return true;
}

// An ASSERT that fails here leaves only this function, so the test checks HasFatalFailure to stop.
// The range checks also reject NaN, since every comparison with it is false.
void expectPlayableNotes(const std::vector<NoteEvent>& notes)
{
    for (const auto& note : notes)
    {
        ASSERT_GE(note.start, 0);
        ASSERT_GE(note.dur, 1);
        // Written as a subtraction because start + dur could itself overflow. With a length of 240
        // the latest start allowed is 2147483407.
        ASSERT_LE(note.start, std::numeric_limits<int32_t>::max() - note.dur);
        ASSERT_TRUE(note.pitch >= 0 && note.pitch <= 127);
        ASSERT_TRUE(note.vel >= 1 && note.vel <= 127);
        ASSERT_TRUE(std::isfinite(note.gain));
        ASSERT_TRUE(note.slide >= -1.0f && note.slide <= 127.0f);
    }
}

void expectPlayableSong(const Arrangement& song)
{
    ASSERT_TRUE(song.bpm >= 60 && song.bpm <= 200);
    ASSERT_GE(song.bars, 1);
    ASSERT_GE(song.ppq, 1);
    ASSERT_GT(song.endTick(), 0);
    for (int t = 0; t < kTrackCount; ++t)
    {
        // Each track must sit at the index its id stands for, even when track trees were removed,
        // repeated or retyped.
        ASSERT_EQ(trackIndex(song.tracks[static_cast<size_t>(t)].id), t);
        expectPlayableNotes(song.tracks[static_cast<size_t>(t)].notes);
        for (const auto& part : song.trackParts[static_cast<size_t>(t)])
        {
            ASSERT_TRUE(std::isfinite(part.gain));
            ASSERT_EQ(part.instrument, nullptr);
            expectPlayableNotes(part.notes);
        }
    }
}

void expectPlayableRack(const EffectRackContents& rack, const PluginCatalogue& installed)
{
    for (const auto& [key, chain] : rack.stock)
    {
        ASSERT_TRUE(chain.volumeDb >= -24.0f && chain.volumeDb <= 12.0f);
        ASSERT_TRUE(chain.params.eq.numBands >= 0 && chain.params.eq.numBands <= maxEqBands);
        const juce::ValueTree written = writeStockFxChain(chain);
        ASSERT_TRUE(everyNumberIsFinite(written));
        // What was read lies in range already, so reading what it writes changes nothing.
        ASSERT_TRUE(writeStockFxChain(readStockFxChain(written)).isEquivalentTo(written));
    }
    for (const auto& [key, channel] : rack.hosted)
    {
        for (const auto& slot : channel)
        {
            if (slot.isUsed())
            {
                // Holds in both directions: a slot whose plug-in is installed has no message, and
                // one whose plug-in is missing must have one.
                ASSERT_EQ(slot.message.isEmpty(), catalogueHolds(installed, slot.plugin));
            }
        }
    }
}

void expectPlayableBank(LayerFxBank& bank)
{
    for (const auto& gains : bank.partGainDb)
        for (float gain : gains)
            ASSERT_TRUE(gain >= -24.0f && gain <= 12.0f);
    juce::ValueTree written;
    writePartMixFx(written, bank);
    ASSERT_TRUE(everyNumberIsFinite(written));
}
} // namespace

TEST(DamagedTrees, EveryReaderSurvivesDamageAndLeavesAPlayableModel)
{
    // One bank serves every document and is not reset, so each part mix is read over whatever the
    // previous one left there.
    LayerFxBank bank;
    const juce::ValueTree songDocument = sampleSongDocument();
    const juce::ValueTree partMixDocument = samplePartMixDocument(bank);
    const PluginCatalogue installed { *pluginIdentityOf(pluginDescription()) };
    const juce::Identifier arrangementType { "Arrangement" }, pluginFxType { "PluginFx" }, stockType { "Stock" }, partMixType { "PartMixFx" };
    Damage damage(songDocument, partMixDocument);
    int songsRead = 0;

    for (int document = 0; document < damagedSongs + damagedPartMixes; ++document)
    {
        SCOPED_TRACE("document " + std::to_string(document));
        const bool isSong = document < damagedSongs;
        // Documents 0 to 1999 are songs and 2000 to 2399 part mixes. Every fourth goes through
        // XML, which makes 500 songs and 100 part mixes.
        const juce::ValueTree damaged = damage.damagedCopy(isSong ? songDocument : partMixDocument, document % 4 == 0);

        std::vector<juce::ValueTree> nodes;
        collectNodes(damaged, nodes);

        for (const auto& node : nodes)
        {
            // Every node is offered to the song reader, whatever its type; an empty result means
            // it was declined and is no failure.
            if (const auto read = readArrangement(node, installed))
            {
                ++songsRead;
                expectPlayableSong(read->song);
                expectPlayableRack(read->rack, installed);
                ASSERT_TRUE(everyNumberIsFinite(writeArrangement(read->song, read->rack)));
            }
            // The trees inside a song were read with it; a loose one is read on its own.
            const bool insideSong = node.getParent().hasType(arrangementType) || node.getParent().hasType(pluginFxType);
            if (node.hasType(pluginFxType) && !insideSong)
                expectPlayableRack(readPluginFx(node, installed), installed);
            // A loose chain is put into a rack under a made-up key so that it goes through the
            // same checks as the others.
            if (node.hasType(stockType) && !insideSong)
                expectPlayableRack({ {}, { { { 0, 0 }, readStockFxChain(node) } } }, installed);
            // Damage may have retyped the part mix, so the folder's first child is read whatever
            // its type. If the folder was emptied, getChild gives an invalid tree, which equals no
            // collected node.
            if (node.hasType(partMixType) || (!isSong && node == damaged.getChild(0)))
            {
                readPartMixFx(bank, node);
                expectPlayableBank(bank);
            }
            if (HasFatalFailure())
                return;
        }
    }
    // Guards against a run that passes because nothing could be read. It counts songs, not
    // documents, so a document with a repeated song can add more than one.
    EXPECT_GT(songsRead, damagedSongs / 2) << "most damage leaves the song readable";
}
