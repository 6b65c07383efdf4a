/*
 * Checks the menu from which a part's sound is chosen, and the texts that go with it. One half
 * builds menus and compares their ids, labels and ticks; the other feeds ids back through
 * choiceFor, which must agree with the ids the menu hands out. The fixed entries use 1 and 2,
 * built-in instruments count from 100 and installed ones from 1000. No menu is shown on screen, so
 * a helper walks the items instead.
 */
#include "editor/sound-menu.h"

#include <gtest/gtest.h>

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool ticked;
};

std::vector<Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
    return items;
}

// The returned menu belongs to the item inside the given menu, so the pointer is valid only while
// that menu lives. It is null if no item has the name, or if the item found has no submenu.
const juce::PopupMenu* subMenu(const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

juce::PluginDescription plugin(const juce::String& name)
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = "VST3";
    return description;
}
} // namespace

TEST(SoundMenu, offersTheOriginalTheBuiltInsTheInstalledAndARescan)
{
    const auto menu = soundmenu::instrumentMenu(true, { plugin("Dexed"), plugin("Surge") }, false);
    const auto top = itemsOf(menu);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].id, 1);
    EXPECT_EQ(top[0].text, "Original sound");
    EXPECT_TRUE(top[0].ticked);
    EXPECT_EQ(top[3].id, 2);
    EXPECT_EQ(top[3].text, "Scan for new plugins");

    const auto* builtIn = subMenu(menu, "VELTOR Tromz instruments");
    ASSERT_NE(builtIn, nullptr);
    const auto instruments = itemsOf(*builtIn);
    ASSERT_EQ(instruments.size(), 16u);
    EXPECT_EQ(instruments.front().id, 100);
    EXPECT_EQ(instruments.front().text, "Natural piano");
    EXPECT_EQ(instruments[2].text, "Studio grand");
    EXPECT_EQ(instruments.back().id, 115);
    EXPECT_EQ(instruments.back().text, "Tenor sax");

    const auto* installed = subMenu(menu, "Installed instruments");
    ASSERT_NE(installed, nullptr);
    const auto plugins = itemsOf(*installed);
    ASSERT_EQ(plugins.size(), 2u);
    // Installed ids are 1000 plus the row, so the second plug-in of the list gets 1001. The format
    // in brackets comes from its description.
    EXPECT_EQ(plugins[1].id, 1001);
    EXPECT_EQ(plugins[1].text, "Surge (VST3)");

    // The first argument alone decides here whether the original sound carries the tick.
    EXPECT_FALSE(itemsOf(soundmenu::instrumentMenu(false, {}, false))[0].ticked);
}

TEST(SoundMenu, anEmptyInstrumentListOffersAScanUnlessOneRuns)
{
    // An empty list still shows one row, so the submenu never opens blank. Its id is 2, the same
    // as the top-level rescan, and only the text tells whether a scan runs.
    for (const bool running : { false, true })
    {
        const auto menu = soundmenu::instrumentMenu(true, {}, running);
        const auto* installed = subMenu(menu, "Installed instruments");
        ASSERT_NE(installed, nullptr);
        const auto items = itemsOf(*installed);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].id, 2);
        EXPECT_EQ(items[0].text, running ? "Scanning instruments..." : "Scan for installed instruments");
    }
}

TEST(SoundMenu, aChosenIdNamesTheSlotOrTheRowOfTheCapturedList)
{
    using Kind = soundmenu::Choice::Kind;
    // A built-in id gives a menu position, not a slot: 102 is position 2 but slot 4, and 115 is
    // position 15 but slot 17. Installed ids are checked against the count of 2 passed below, so
    // 1002 is out of range. Choices without an index report -1.
    const std::tuple<int, Kind, int> cases[] {
        { 0, Kind::nothing, -1 },   { 1, Kind::originalSound, -1 }, { 2, Kind::rescan, -1 },
        { 100, Kind::builtIn, 0 },  { 102, Kind::builtIn, 4 },      { 115, Kind::builtIn, 17 },
        { 116, Kind::nothing, -1 }, { 1000, Kind::installed, 0 },   { 1001, Kind::installed, 1 },
        { 1002, Kind::nothing, -1 }, { 99, Kind::nothing, -1 },
    };
    for (const auto& [id, kind, index] : cases)
    {
        const auto choice = soundmenu::choiceFor(id, 2);
        EXPECT_EQ(choice.kind, kind) << id;
        EXPECT_EQ(choice.index, index) << id;
    }
}

TEST(SoundMenu, theSampleChooserNamesThePartOrTheNumberItWouldHave)
{
    Arrangement song;
    addPart(song, TrackId::Kick, "Kick A", "main", 1.0f);
    addPart(song, TrackId::Kick, "Kick B", "layer", 1.0f);
    // The number is the part index plus one, so index 3 asks for KICK 4 although only two parts
    // exist. With -1 the track is meant and no number follows.
    EXPECT_EQ(soundmenu::sampleChooserTitle(song, 0, 3), "Load a sample for KICK 4");
    EXPECT_EQ(soundmenu::sampleChooserTitle(song, 0, -1), "Load a sample for KICK");
    EXPECT_EQ(soundmenu::sampleChooserTitle(song, 7, 0), "Load a sample for FX SAMPLES 1");
    EXPECT_TRUE(soundmenu::sampleChooserTitle(song, 0, 1).startsWith("Load a sample for "));
    EXPECT_NE(soundmenu::sampleChooserTitle(song, 0, 1), "Load a sample for KICK 2") << "an existing part shows its tag";
}

TEST(SoundMenu, theSoundThatReplacedThePartIsTicked)
{
    // The fourth argument is the name of the current sound, and the item with exactly that name is
    // ticked in whichever submenu holds it.
    const auto menu = soundmenu::instrumentMenu(false, { plugin("Dexed"), plugin("Surge") }, false, "Kalimba");
    EXPECT_FALSE(itemsOf(menu)[0].ticked) << "the original no longer plays";
    for (const auto& item : itemsOf(*subMenu(menu, "VELTOR Tromz instruments")))
        EXPECT_EQ(item.ticked, item.text == "Kalimba") << item.text;
    for (const auto& item : itemsOf(*subMenu(menu, "Installed instruments")))
        EXPECT_FALSE(item.ticked) << item.text;

    const auto plugged = soundmenu::instrumentMenu(false, { plugin("Dexed"), plugin("Surge") }, false, "Surge");
    const auto installed = itemsOf(*subMenu(plugged, "Installed instruments"));
    EXPECT_FALSE(installed[0].ticked);
    EXPECT_TRUE(installed[1].ticked);

    // The first argument takes priority: while the original plays, a leftover name must not tick a
    // second entry.
    const auto original = soundmenu::instrumentMenu(true, {}, false, "Kalimba");
    for (const auto& item : itemsOf(*subMenu(original, "VELTOR Tromz instruments")))
        EXPECT_FALSE(item.ticked) << "a part playing its original ticks nothing else";
}

TEST(SoundMenu, aLoadedSampleIsNamedWithWhereItPlays)
{
    Arrangement song;
    // Only the file name enters the message, without its folder, and the text needs no file on
    // disk. Part index 1 reads as number 2, as in the chooser's title, even though the song is
    // empty.
    EXPECT_EQ(soundmenu::sampleLoadedStatus(song, 0, -1, juce::File("/tmp/big kick.wav")),
              "big kick.wav loaded for KICK. Right-click USER to return to the original.");
    EXPECT_EQ(soundmenu::sampleLoadedStatus(song, 7, 1, juce::File("/tmp/riser.flac")),
              "riser.flac loaded for FX SAMPLES 2. Right-click USER to return to the original.");
}
