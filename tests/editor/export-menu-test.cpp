/*
 * Checks the export menu from its contents to the finished file. The first tests call the
 * exportmenu functions directly: which lines the menu has, which dialog an item opens and which
 * path the answer becomes. The window tests then follow the whole path, with the fixture recording
 * menus, dialogs and revealed files so that a test can answer them itself. A studio's
 * exportRunning flag marks an export in progress, and it runs on in the background after the
 * dialog is answered.
 */
#include "editor/export-menu.h"

#include "editor/project-window-fixture.h"
#include "support/sandbox.h"

// EXPORT's menu, its target dialogs and the export's report on the status line.
namespace
{
// A plain copy of the menu item properties under test, comparable as a whole so that one EXPECT_EQ
// covers the contents and order of a menu. The constants and linesOf fill it by position, so the
// order of its fields matters.
struct MenuLine
{
    int id;
    juce::String text;
    bool header;
    bool separator;
    bool enabled;
    bool ticked;

    bool operator==(const MenuLine& other) const
    {
        return id == other.id && text == other.text && header == other.header && separator == other.separator
               && enabled == other.enabled && ticked == other.ticked;
    }
};

std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator starts before the first item, so next() has to succeed before getItem() is
    // called. It does not descend into submenus.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
    {
        const auto& item = items.getItem();
        lines.push_back({ item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.isEnabled, item.isTicked });
    }
    return lines;
}

const MenuLine kHeaderLine { 0, "Export", true, false, true, false };
const MenuLine kEditedMixLine { 9, "Edited mix WAV (includes recordings and effects)", false, false, true, false };

// Builds the nested shape render / cloud_job that hasCloudTake reads. Each release() hands its
// object to a juce::var, which keeps it alive by reference counting.
juce::var takeInfoWithCloudJob(const juce::var& cloudJob)
{
    auto render = std::make_unique<juce::DynamicObject>();
    render->setProperty("cloud_job", cloudJob);
    auto info = std::make_unique<juce::DynamicObject>();
    info->setProperty("render", juce::var(render.release()));
    return juce::var(info.release());
}

using ExportWindow = projectwindow::ProjectWindow;
} // namespace

TEST(ExportMenu, aCloudTakeAddsTheDownloadedOriginalsAfterASeparator)
{
    EXPECT_EQ(linesOf(exportmenu::makeMenu(false)), (std::vector<MenuLine> { kHeaderLine, kEditedMixLine }));
    const std::vector<MenuLine> cloud { kHeaderLine,
                                        kEditedMixLine,
                                        { 0, "", false, true, true, false },
                                        { 7, "Original WAV + MP3", false, false, true, false },
                                        { 8, "Original stems + MIDI", false, false, true, false } };
    EXPECT_EQ(linesOf(exportmenu::makeMenu(true)), cloud);
}

TEST(ExportMenu, onlyANamedCloudJobMakesACloudTake)
{
    // Missing info, an empty job name and a void job value all count as no cloud take, so the
    // property's mere presence is not enough.
    EXPECT_FALSE(exportmenu::hasCloudTake({}));
    EXPECT_FALSE(exportmenu::hasCloudTake(takeInfoWithCloudJob("")));
    EXPECT_FALSE(exportmenu::hasCloudTake(takeInfoWithCloudJob({})));
    EXPECT_TRUE(exportmenu::hasCloudTake(takeInfoWithCloudJob("job-17")));
}

TEST(ExportMenu, eachItemAsksForItsOwnTarget)
{
    const juce::File documents("/home/someone/Documents");
    const auto mix = exportmenu::targetDialog(9, documents);
    ASSERT_TRUE(mix.has_value());
    EXPECT_EQ(mix->title, "Save edited mix WAV");
    EXPECT_EQ(mix->initial, documents.getChildFile("VELTOR Beat Edited.wav"));
    EXPECT_EQ(mix->pattern, "*.wav");
    // The mix is one file to be written, so its dialog saves and warns before overwriting. The
    // originals below are several files and ask for an existing folder instead.
    EXPECT_EQ(mix->flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting);
    for (const int item : { 7, 8 })
    {
        const auto originals = exportmenu::targetDialog(item, documents);
        ASSERT_TRUE(originals.has_value());
        EXPECT_EQ(originals->title, "Save original generated files");
        EXPECT_EQ(originals->initial, documents);
        EXPECT_EQ(originals->pattern, "*");
        EXPECT_EQ(originals->flags,
                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    }
    // An unknown id gives an empty optional instead of a dialog. That includes 0, which is what a
    // dismissed menu returns.
    for (const int notAnItem : { 0, 1, 10, -1 })
        EXPECT_FALSE(exportmenu::targetDialog(notAnItem, documents).has_value()) << notAnItem;
}

TEST(ExportMenu, theEditedMixAlwaysGoesToAWavFile)
{
    const juce::File folder("/music/out");
    // Just the last extension is replaced, so take.1.aiff keeps its inner dot and becomes
    // take.1.wav. A name without an extension gains one, and upper case turns into lower case.
    const std::pair<const char*, const char*> cases[] {
        { "mix.mp3", "mix.wav" }, { "mix", "mix.wav" }, { "mix.WAV", "mix.wav" }, { "take.1.aiff", "take.1.wav" }
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(exportmenu::exportTarget(9, folder.getChildFile(chosen)), folder.getChildFile(expected)) << chosen;
}

TEST(ExportMenu, repeatedOriginalsGoToNumberedDownloadFolders)
{
    const auto chosen = sandbox::freshFolder("downloads-choice");
    EXPECT_EQ(exportmenu::exportTarget(7, chosen), chosen.getChildFile("VELTOR Beat downloads"));
    ASSERT_TRUE(chosen.getChildFile("VELTOR Beat downloads").createDirectory());
    // Items 7 and 8 share one folder name, so the folder made for the first pushes the second on
    // to the next number. Numbering starts at 2 and follows the name without a space.
    EXPECT_EQ(exportmenu::exportTarget(8, chosen), chosen.getChildFile("VELTOR Beat downloads2"));
    // A file of that name is in the way as much as a folder is.
    ASSERT_TRUE(chosen.getChildFile("VELTOR Beat downloads2").replaceWithText("x"));
    EXPECT_EQ(exportmenu::exportTarget(7, chosen), chosen.getChildFile("VELTOR Beat downloads3"));
}

TEST_F(ExportWindow, exportWhileOneRunsSaysSoAndShowsNoMenu)
{
    studio->exportRunning = true;
    window->exportButton.onClick();
    // Cleared right after the click, since the studio would otherwise go on refusing exports.
    studio->exportRunning = false;
    EXPECT_EQ(status(), "Export in progress...");
    EXPECT_TRUE(menus.empty());
}

TEST_F(ExportWindow, dismissingTheMenuOrCancellingTheDialogChangesNothing)
{
    window->statusLabel.setText("before", juce::dontSendNotification);
    window->exportButton.onClick();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(linesOf(menus[0].menu), (std::vector<MenuLine> { kHeaderLine, kEditedMixLine }));
    // Choosing 0 stands for closing the menu without a choice, and the empty file given to the
    // dialog below stands for Cancel. Neither may touch the status text or start an export.
    menus[0].choose(0);
    EXPECT_TRUE(dialogs.empty());
    menus[0].choose(9);
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0].answer({});
    EXPECT_EQ(status(), "before");
    EXPECT_FALSE(studio->exportRunning.load());
}

TEST_F(ExportWindow, aRefusedExportShowsTheExportsOwnMessageAndRevealsNothing)
{
    // Nobody is signed in.
    window->onExportChoice(9);
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0].answer(sandbox::freshFolder("refused").getChildFile("mix.mp3"));
    EXPECT_EQ(status(), "Please sign in before exporting.");
    EXPECT_TRUE(revealed.empty());
}

TEST_F(ExportWindow, aFinishedExportSaysSavedAndRevealsTheWavFile)
{
    const auto songBefore = studio->copyArrangement();
    // One bar keeps the real render short.
    Arrangement shortSong;
    shortSong.bpm = 120;
    shortSong.bars = 1;
    shortSong.fullSong = true;
    labelTracks(shortSong);
    studio->setSong(shortSong);
    // With a token the export gets past the sign-in refusal seen in the test above.
    studio->account.token = "token";

    window->onExportChoice(9);
    ASSERT_EQ(dialogs.size(), 1u);
    const auto folder = sandbox::freshFolder("export-finished");
    dialogs[0].answer(folder.getChildFile("mix.mp3"));
    EXPECT_EQ(status(), "Exporting...");
    // The export finishes in the background, so messages must keep flowing while the test waits
    // for the flag to clear.
    EXPECT_TRUE(processortest::pumpUntil([&] { return !studio->exportRunning.load(); }));
    // The reveal names the file really written: the chosen mix.mp3 has become mix.wav, and nothing
    // may exist under the chosen name.
    const std::vector<projectwindow::Reveal> saved { { folder.getChildFile("mix.wav"), "Export saved" } };
    EXPECT_EQ(revealed, saved);
    EXPECT_TRUE(folder.getChildFile("mix.wav").existsAsFile());
    EXPECT_FALSE(folder.getChildFile("mix.mp3").exists());

    // A window closed while its export runs is left alone when the export reports.
    dialogs.clear();
    window->onExportChoice(9);
    dialogs[0].answer(folder.getChildFile("late.wav"));
    // Destroys the window while the export is under way. Its later report must not reach the dead
    // window, so the list of reveals still holds the one entry from the first export.
    window.reset();
    EXPECT_TRUE(processortest::pumpUntil([&] { return !studio->exportRunning.load(); }));
    EXPECT_TRUE(revealed.size() == 1u);

    // The studio outlives the window, so its account and song are put back as they were.
    studio->account.token = {};
    studio->setSong(songBefore);
}
