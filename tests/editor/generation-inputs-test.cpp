/*
 * Checks the editor inputs that act without GENERATE, by setting the controls and looking at the
 * song, the tempo parameter and the window's waiting tempo. For a composed song a new tempo
 * applies at once. For a neural take a slider movement is stored in pendingTempoBpm with a due
 * time, and timerCallback takes it up later. Some effects arrive as posted messages or from the
 * pool, so the tests drain those before they check.
 */
#include "editor/tempo-debounce.h"
#include "generation-window.h"
#include "genres/genre-folders.h"
#include "support/loopback-http-server.h"
#include "support/web-sources-at.h"

#include <gtest/gtest.h>

// The inputs that act before any GENERATE: the genre box, the SONG / ARTIST box as a tempo
// input, and the tempo slider of a neural take.
using namespace generationtest;

namespace
{
/** Delivers every message posted so far: the message queue is first in, first out. */
void deliverPostedMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    ASSERT_TRUE(processortest::pumpUntil([&reached] { return reached; }));
}

juce::StringArray genreFolderNames()
{
    juce::StringArray names;
    for (const auto& folder : genresFolder().findChildFiles(juce::File::findDirectories, false))
        names.add(folder.getFileName());
    // Folder listings come in no fixed order, and the lists are compared as wholes.
    names.sort(false);
    return names;
}

/** Puts the window in neural-take mode on a song of the given tempo, without an engine job. */
struct PretendTake
{
    // Declare it after the studio: it holds a reference and resets the flag when it goes out of
    // scope.
    PretendTake(VeltorTromzProcessor& owner, int bpm) : processor(owner)
    {
        processor.editSong([bpm](Arrangement& song) { song.bpm = bpm; });
        processor.neuralEngine.takeReady = true;
    }
    ~PretendTake() { processor.neuralEngine.takeReady = false; }
    VeltorTromzProcessor& processor;
};
} // namespace

TEST(GenreBox, autoReferenceTouchesNoFolderWhileAGenreGetsItsFolderBack)
{
    Studio studio;
    // The start writes the genre folders on the pool: they are all there before one goes.
    processortest::drainPool(studio.processor);
    const auto drill = genreFolder("drill");
    ASSERT_TRUE(drill.isDirectory());
    ASSERT_TRUE(drill.deleteRecursively());
    // Taken after the deletion, so an equal list later means that Auto brought no folder back.
    const auto before = genreFolderNames();

    studio.window.genreBox.setSelectedId(VeltorTromzEditor::kAutoGenreItemId, juce::sendNotificationSync);
    ASSERT_EQ(studio.window.genreBox.getText(), "Auto (reference)");
    EXPECT_EQ(genreFolderNames(), before);

    studio.window.genreBox.setText("drill", juce::sendNotificationSync);
    EXPECT_TRUE(drill.isDirectory());
}

TEST(ReferenceTempo, aTypedTempoSetsAComposedSongButNeverReRendersANeuralTake)
{
    Studio studio;
    auto& window = studio.window;
    // The text box reports its change through a posted message, so nothing has happened until the
    // queue is delivered.
    window.referenceBox.setText("late night 97 bpm", true);
    deliverPostedMessages();
    EXPECT_EQ(processortest::bpmParameterOf(studio.processor), 97);
    EXPECT_EQ(studio.processor.copyArrangement().bpm, 97);
    EXPECT_EQ(static_cast<int>(window.bpmSlider.getValue()), 97);

    const PretendTake take(studio.processor, 100);
    window.bpmSlider.setValue(100, juce::dontSendNotification);
    window.referenceBox.setText("late night 133 bpm", true);
    deliverPostedMessages();
    // Return and the timer tick are called by hand, to show that neither of them turns the typed
    // 133 into an edit of the take.
    window.onBpmReturn();
    window.timerCallback();
    EXPECT_EQ(window.pendingTempoBpm, 0) << "typing schedules no adjustment of the take";
    EXPECT_EQ(static_cast<int>(window.bpmSlider.getValue()), 100);
    EXPECT_FALSE(studio.processor.neuralEngine.isThreadRunning());
}

TEST(ReferenceTempo, ofTwoQuickReturnsOnlyTheSecondReplySetsTheTempo)
{
    loopback::HttpServer server;
    const WebSourcesAt sources(server.baseUrl());
    // Two different tempos show which lookup won: 111 would mean the outdated one did.
    server.route("POST", "/searches", std::vector<loopback::Reply> { loopback::ok("<span>>BPM</span> 111"),
                                                                   loopback::ok("<span>>BPM</span> 99") });
    Studio studio;
    auto& window = studio.window;
    processortest::drainPool(studio.processor);

    // Set without a change message, so it is the Return handler alone that acts on the text.
    window.referenceBox.setText("ab", false);
    window.onBpmReturn();
    EXPECT_EQ(window.bpmLookupSerial, 0) << "two characters start no lookup";

    window.referenceBox.setText("First Unknown Tune", false);
    window.onBpmReturn();
    window.referenceBox.setText("Second Unknown Tune", false);
    window.onBpmReturn();
    ASSERT_TRUE(processortest::pumpUntil([&] { return processortest::bpmParameterOf(studio.processor) == 99; }));
    // Waits for leftover work as well, so that a late first reply has had its chance to overwrite
    // 99 before the values are checked.
    processortest::drainPool(studio.processor);
    deliverPostedMessages();

    EXPECT_EQ(processortest::bpmParameterOf(studio.processor), 99);
    EXPECT_EQ(studio.processor.copyArrangement().bpm, 99);
    EXPECT_TRUE(window.statusLabel.getText().startsWith("99 BPM from ")) << window.statusLabel.getText();
    window.timerCallback();
    EXPECT_TRUE(window.statusLabel.getText().startsWith("99 BPM from ")) << "the tick keeps the reply's message";
}

TEST(TempoSlider, movementsOfANeuralTakeSettleIntoOneEditWithTheLastValue)
{
    Studio studio;
    auto& window = studio.window;
    const PretendTake take(studio.processor, 100);

    window.bpmSlider.setValue(110, juce::sendNotificationSync);
    window.bpmSlider.setValue(120, juce::sendNotificationSync);
    // The due time is 700 ms after the last movement. Reading the clock on both sides of the call
    // brackets it without depending on how fast the test runs.
    const double beforeLast = juce::Time::getMillisecondCounterHiRes();
    window.bpmSlider.setValue(130, juce::sendNotificationSync);
    const double afterLast = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ(window.pendingTempoBpm, 130);
    EXPECT_GE(window.pendingTempoDueMs, beforeLast + 700.0);
    EXPECT_LE(window.pendingTempoDueMs, afterLast + 700.0);

    window.bpmSlider.setValue(100, juce::sendNotificationSync);
    EXPECT_EQ(window.pendingTempoBpm, 130) << "ending on the take's own tempo schedules nothing new";

    // Moves the due time into the past instead of waiting for it.
    window.pendingTempoDueMs = juce::Time::getMillisecondCounterHiRes() - 1.0;
    // Shows 130 without a notification, so a slider back at 100 proves that the failed edit
    // restored it.
    window.bpmSlider.setValue(130, juce::dontSendNotification);
    window.timerCallback();
    EXPECT_EQ(window.pendingTempoBpm, 0) << "the waiting tempo is taken once";
    EXPECT_EQ(static_cast<int>(window.bpmSlider.getValue()), 100) << "an edit that cannot start shows the take's tempo";

    window.bpmSlider.setValue(140, juce::sendNotificationSync);
    window.generateButton.onClick();
    EXPECT_EQ(window.pendingTempoBpm, 0) << "GENERATE drops a waiting tempo";
}

TEST(TempoSlider, settlingRules)
{
    EXPECT_EQ(tempodebounce::requestedTempo(119.6, 100), 120);
    // 100.4 rounds to 100, the tempo the song already has, and 0 means nothing to do. By contrast
    // 119.6 rounds to 120, a real change.
    EXPECT_EQ(tempodebounce::requestedTempo(100.4, 100), 0);
    // A tempo of 0 is never due. Otherwise the due time counts as reached when it equals the
    // current time, as with 1000.0, while 1000.5 is still ahead. A busy engine holds back even a
    // tempo that is 4000 ms overdue.
    EXPECT_FALSE(tempodebounce::isDue(0, 0.0, 1000.0, false));
    EXPECT_FALSE(tempodebounce::isDue(120, 1000.5, 1000.0, false));
    EXPECT_TRUE(tempodebounce::isDue(120, 1000.0, 1000.0, false));
    EXPECT_FALSE(tempodebounce::isDue(120, 1000.0, 5000.0, true)) << "never while the engine works";
}

TEST(TempoBox, aTypoInTheBoxLeavesTheSongsTempoAndANumberSetsIt)
{
    Studio studio;
    auto& window = studio.window;
    window.bpmSlider.setValue(128, juce::sendNotificationSync);
    ASSERT_EQ(studio.processor.copyArrangement().bpm, 128);
    juce::Label* box = nullptr;
    // The slider's text box is a child component, so it is found by its type.
    for (auto* child : window.bpmSlider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);

    box->setText("abc", juce::sendNotificationSync);
    EXPECT_EQ(studio.processor.copyArrangement().bpm, 128);
    EXPECT_EQ(processortest::bpmParameterOf(studio.processor), 128);
    EXPECT_EQ(box->getText().toStdString(), "128") << "the box shows the tempo it kept";

    // The number is read and the text after it ignored.
    box->setText("97 bpm", juce::sendNotificationSync);
    EXPECT_EQ(studio.processor.copyArrangement().bpm, 97);
    box->setText("500", juce::sendNotificationSync);
    EXPECT_EQ(studio.processor.copyArrangement().bpm, 200) << "a number beyond the range takes its end";
}
