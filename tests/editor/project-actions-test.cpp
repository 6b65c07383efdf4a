/*
 * Runs SAVE and OPEN through the window's buttons while the fixture keeps each dialog request with
 * the callback that takes its answer. A test presses a button, looks at the recorded request and
 * then answers with a file, with an empty file for a cancel, or only after the window has gone.
 * Saved projects are compared by reading their project.xml. The processor is shared by the suite,
 * so tests compare songEdits before and after an answer and expect no fixed number.
 */
#include "editor/project-window-fixture.h"

#include "editor/selector-combos.h"
#include "generation-window.h"
#include "project/project-folder.h"
#include "support/sandbox.h"

// SAVE and OPEN through the window, with the test answering the folder dialogs.
namespace
{
using ProjectActions = projectwindow::ProjectWindow;

// Takes the count under stateLock. A count that stays the same is how the tests show that an
// answer left the song alone.
juce::uint64 songEditsOf(VeltorTromzProcessor& processor)
{
    const juce::ScopedLock hold(processor.stateLock);
    return processor.songEdits;
}

/** Whether two trees match, numbers to within float rounding: a mix's knob positions are
    worked out again from its settings when a project opens. */
void expectSameTree(const juce::ValueTree& expected, const juce::ValueTree& actual)
{
    // A failed assertion ends this call only. The caller goes on with the next child, so one run
    // can report several differing branches.
    ASSERT_EQ(expected.getType(), actual.getType());
    ASSERT_EQ(expected.getNumProperties(), actual.getNumProperties()) << expected.getType().toString();
    for (int index = 0; index < expected.getNumProperties(); ++index)
    {
        const auto name = expected.getPropertyName(index);
        // Both sides are looked up by name, so property order does not matter. A name the actual
        // tree lacks reads as empty text and fails against a value that is not empty.
        const auto want = expected[name].toString();
        const auto got = actual[name].toString();
        // Text made only of digits, sign, point and e is compared as a number, so 0.4 matches
        // 0.400001. Empty text also passes containsOnly, so it is sent to the exact comparison
        // instead of being read as 0.
        if (want.containsOnly("0123456789.-e") && want.isNotEmpty())
            EXPECT_NEAR(want.getDoubleValue(), got.getDoubleValue(), 1.0e-5) << name.toString();
        else
            EXPECT_EQ(want, got) << name.toString();
    }
    ASSERT_EQ(expected.getNumChildren(), actual.getNumChildren()) << expected.getType().toString();
    for (int index = 0; index < expected.getNumChildren(); ++index)
        expectSameTree(expected.getChild(index), actual.getChild(index));
}

/** The parts of a saved project that hold the song and its mix. */
void expectSameSongAndMix(const juce::File& expectedFolder, const juce::File& actualFolder)
{
    const auto expected = juce::ValueTree::fromXml(expectedFolder.getChildFile("project.xml").loadFileAsString());
    const auto actual = juce::ValueTree::fromXml(actualFolder.getChildFile("project.xml").loadFileAsString());
    // Only these children are compared. Properties on the root, such as the path of a neural take,
    // are left out.
    for (const char* child : { "Arrangement", "StemMixFx", "PartMixFx", "MasterEq" })
    {
        SCOPED_TRACE(child);
        // A missing child comes back as an invalid tree, and two invalid trees would compare as
        // equal, so the expected one has to exist first.
        ASSERT_TRUE(expected.getChildWithName(child).isValid());
        expectSameTree(expected.getChildWithName(child), actual.getChildWithName(child));
    }
}
} // namespace

TEST_F(ProjectActions, saveProposesAFolderNamedAfterTheTimeInTheProjectsFolder)
{
    // juce::Time counts months from 0, so month 2 is March and the name begins with 2026-03-03.
    // The fixed clock makes the proposed name predictable.
    window->projectClock = [] { return juce::Time(2026, 2, 3, 14, 5, 9); };
    window->saveButton.onClick();
    ASSERT_EQ(dialogs.size(), 1u);
    const auto& request = dialogs[0].request;
    EXPECT_EQ(request.title, "Save project folder");
    EXPECT_EQ(request.initial, projectfolder::defaultProjectsFolder().getChildFile("Project_2026-03-03_140509"));
    EXPECT_EQ(request.pattern, "*");
    EXPECT_EQ(request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories
                                 | juce::FileBrowserComponent::warnAboutOverwriting);

    window->openButton.onClick();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].request.title, "Open project folder");
    EXPECT_EQ(dialogs[1].request.initial, projectfolder::defaultProjectsFolder());
    EXPECT_EQ(dialogs[1].request.flags,
              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
}

TEST_F(ProjectActions, cancelledOrEmptyChoicesSayWhyAndChangeNothing)
{
    const auto notAProject = sandbox::freshFolder("not-a-project");
    // A folder that carries the name project.xml: the name exists, yet there is no file to read,
    // and the answer must be the same as for an empty folder.
    notAProject.getChildFile("project.xml").createDirectory();
    const auto broken = sandbox::freshFolder("broken-project");
    // Well-formed XML with the wrong root, so the file is found and the failure comes from reading
    // it.
    broken.getChildFile("project.xml").replaceWithText("<NotAProject/>");

    struct Case
    {
        bool save;
        juce::File answer;
        const char* status;
    };
    // An empty file is what a cancelled dialog answers. The last case picks the document itself
    // and not its folder, which OPEN also accepts.
    const Case cases[] {
        { true, {}, "Save cancelled." },
        { false, {}, "Open cancelled." },
        { false, sandbox::freshFolder("empty-folder"), "No project.xml in that folder." },
        { false, notAProject, "No project.xml in that folder." },
        { false, broken.getChildFile("project.xml"), "Could not open project." },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.status);
        // The fixture keeps adding to this list, so it is emptied to make entry 0 the request of
        // this case.
        dialogs.clear();
        (testCase.save ? window->saveButton : window->openButton).onClick();
        ASSERT_EQ(dialogs.size(), 1u);
        // Taken after the dialog was asked for and before it is answered, so a difference can only
        // come from the answer.
        const auto editsBefore = songEditsOf(*studio);
        const auto genreBefore = window->genreBox.getText();
        dialogs[0].answer(testCase.answer);
        EXPECT_EQ(status(), testCase.status);
        EXPECT_EQ(songEditsOf(*studio), editsBefore);
        EXPECT_EQ(window->genreBox.getText(), genreBefore);
    }
}

TEST_F(ProjectActions, aSaveThatCannotWriteSaysSo)
{
    // An ordinary file stands where the parent folder would have to be, so nothing can be created
    // below it, whatever rights the user running the test has.
    const auto blocker = sandbox::freshFolder("save-blocked").getChildFile("a file");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    window->onProjectSaveChosen(blocker.getChildFile("Project"));
    EXPECT_EQ(status(), "Could not save project.");
}

TEST_F(ProjectActions, aSavedProjectOpensInANewProcessorWithTheSameSongMixAndVocals)
{
    studio->genre = "R&B";
    studio->emotion = "warm";
    studio->reference = "";
    {
        const juce::ScopedLock hold(studio->stateLock);
        studio->lyrics = "first line\nsecond line";
        studio->stemFx.params[2].reverb = 0.4f;
        // Knob positions are worked out from the settings when a project opens, so the raised
        // reverb knob has to be turned into settings before the save or it would not come back.
        stemFxFromKnobs(studio->stemFx.params[2]);
    }
    studio->editSong([](Arrangement& song) { song.tracks[1].muted = true; });
    auto& bank = studio->vocals;
    bank.removeAllSlots();
    const int slot = bank.addSlot();
    // At 1000 samples a second the 900 samples below make a take of 0.9 s. That is far short of
    // the song length of 1000 s, so the capture does not fill up and commitTake has to end it.
    ASSERT_TRUE(bank.startCapture(slot, 1000.0, 0.0, 1000.0));
    std::vector<float> voice(900, 0.25f);
    const float* inputs[] { voice.data() };
    float* outputs[] { nullptr };
    // Called on the test's own thread in place of an audio device, with one input channel and no
    // outputs.
    bank.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 0, static_cast<int>(voice.size()), {});
    bank.commitTake();
    ASSERT_TRUE(bank.slotHasTake(slot));

    // Picking project.xml inside an existing folder saves into that folder.
    const auto folder = sandbox::freshFolder("round trip").getChildFile("Night Drive");
    ASSERT_TRUE(folder.createDirectory());
    window->saveButton.onClick();
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0].answer(folder.getChildFile("project.xml"));
    ASSERT_TRUE(folder.getChildFile("project.xml").existsAsFile());
    EXPECT_TRUE(status().endsWith("  |  Night Drive")) << status();

    VeltorTromzProcessor opened;
    processortest::drainPool(opened);
    auto openedWindow = openWindow(opened);
    openedWindow->openButton.onClick();
    // Both windows record into the same list, so the second window's request is entry 1, after the
    // SAVE of the first.
    ASSERT_EQ(dialogs.size(), 2u);
    dialogs[1].answer(folder.getChildFile("project.xml"));

    EXPECT_EQ(openedWindow->statusLabel.getText(), opened.statusText);
    EXPECT_TRUE(opened.statusText.endsWith("  |  Night Drive")) << opened.statusText;
    EXPECT_EQ(opened.lyrics, "first line\nsecond line");
    // The genre box holds the genre list only, without the window's "Auto (reference)" item.
    juce::ComboBox genres;
    fillGenreCombo(genres, "R&B");
    EXPECT_EQ(openedWindow->genreBox.getText(), genres.getText());
    EXPECT_EQ(openedWindow->genreBox.getNumItems(), genres.getNumItems());
    EXPECT_EQ(openedWindow->referenceBox.getText(), "");
    EXPECT_EQ(opened.vocals.getSlotCount(), 1);
    EXPECT_TRUE(opened.vocals.slotHasTake(0));
    EXPECT_TRUE(opened.copyArrangement().tracks[1].muted);

    // The reopened song is written out once more and the two documents are compared, which covers
    // the stored song and mix without naming each field.
    const auto again = sandbox::freshFolder("round trip again");
    ASSERT_TRUE(opened.writeProject(again));
    expectSameSongAndMix(folder, again);
    // The window refers to the processor and goes first. The pool is then drained before the
    // processor is destroyed at the end of the test, the same order the fixture uses.
    openedWindow.reset();
    processortest::drainPool(opened);
}

TEST_F(ProjectActions, aProjectWhoseSavedTakeIsDamagedShowsWhyItDidNotLoad)
{
    auto& engine = studio->neuralEngine;
    const auto take = generationtest::damagedTakeFolder(engine.getRendererFolder());
    ASSERT_NE(take, juce::File());

    const auto folder = sandbox::freshFolder("damaged take").getChildFile("Night Take");
    ASSERT_TRUE(studio->writeProject(folder));
    const auto document = folder.getChildFile("project.xml");
    // The processor writes a complete project and only the take's path is changed afterwards, so
    // the damaged take is the one thing in it that can fail to load.
    auto project = juce::ValueTree::fromXml(document.loadFileAsString());
    project.setProperty("neuralTake", take.getFullPathName(), nullptr);
    ASSERT_TRUE(document.replaceWithText(project.toXmlString()));

    // The window looks at the engine only once the reload of the damaged take has ended.
    const auto shown = studio->onSongChanged;
    studio->onSongChanged = [&] {
        if (shown)
            shown();
        // The wait gives up after 2000 rounds of 5 ms, about 10 s, so a reload that never ends
        // fails the assertion below and does not hang the run.
        for (int round = 0; round < 2000 && engine.isThreadRunning(); ++round)
            juce::Thread::sleep(5);
    };
    window->openButton.onClick();
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0].answer(folder);
    // The replacement handler refers to locals of this test while the processor lives on, so the
    // window's own handler is put back before the checks that follow.
    studio->onSongChanged = shown;
    ASSERT_FALSE(engine.isThreadRunning());
    ASSERT_FALSE(engine.takeReady.load());

    // The tick is run by hand, so the status line is checked right after the window has looked at
    // the engine.
    window->timerCallback();
    EXPECT_EQ(status(), engine.getStatus());
    EXPECT_FALSE(status().endsWith("Night Take")) << "not the summary of a song that opened";
}

TEST_F(ProjectActions, answersArrivingAfterTheWindowClosedAreDropped)
{
    window->saveButton.onClick();
    window->openButton.onClick();
    window->exportButton.onClick();
    ASSERT_EQ(dialogs.size(), 2u);
    ASSERT_EQ(menus.size(), 1u);
    const auto editsBefore = songEditsOf(*studio);
    // The recorded callbacks stay alive in the fixture's lists although the window they came from
    // is destroyed here. Calling them must not reach into it.
    window.reset();

    const auto folder = sandbox::freshFolder("answered-late");
    dialogs[0].answer(folder);
    dialogs[1].answer(folder);
    menus[0].choose(9);
    // A save that still ran would leave a document here, an open would have to touch the song, and
    // a menu choice acted on could ask for a third dialog.
    EXPECT_FALSE(folder.getChildFile("project.xml").exists());
    EXPECT_EQ(songEditsOf(*studio), editsBefore);
    EXPECT_EQ(dialogs.size(), 2u);
}
