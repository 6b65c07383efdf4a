/*
 * The undo history is a list of takes plus the index of the current one, and these tests drive the
 * functions that change the two together. A push drops whatever lies after the current take,
 * appends, and trims the oldest beyond 24; a repeat of the last song and genre just updates that
 * take. Stepping back or forward moves the index and returns the take to restore, which
 * takeRestore then turns into the song, texts, tempo and status for the processor.
 */
#include "processor/take-history.h"

#include <gtest/gtest.h>

namespace
{
// A distinct song per number: its tree differs by the tempo stored in it.
TakeSnapshot takeOf(int number, const juce::String& genre = "trap", const juce::String& label = "Generate")
{
    Arrangement song;
    // Take number n has tempo 60 + n, so the tests can recognise a take by its bpm: 66 is number
    // 6.
    song.bpm = 60 + number;
    return makeTakeSnapshot(song, {}, genre, "dark", "", "lyrics " + juce::String(number), label);
}

// The processor's two members, as the rules see them.
struct History
{
    std::vector<TakeSnapshot> takes;
    // -1 means that there is no current take. The index is only meaningful together with takes, so
    // the helpers below hand both to the history functions.
    int currentTake = -1;

    void push(TakeSnapshot take) { pushTake(takes, currentTake, std::move(take)); }
    std::optional<TakeSnapshot> back() { return stepBack(takes, currentTake); }
    std::optional<TakeSnapshot> forward() { return stepForward(takes, currentTake); }
    juce::String label() const { return takeHistoryLabel(takes, currentTake); }
};

// Take i lands at index i with tempo 60 + i, as long as count stays within the history's limit of
// 24.
History historyOf(int count)
{
    History history;
    for (int number = 0; number < count; ++number)
        history.push(takeOf(number));
    return history;
}
} // namespace

TEST(TakeHistory, theFirstPushIsTheCurrentTakeAtIndexZero)
{
    History history;
    history.push(takeOf(1, "trap", kGenerateTakeLabel));
    ASSERT_EQ(history.takes.size(), 1u);
    EXPECT_EQ(history.currentTake, 0);
    EXPECT_EQ(history.takes[0].label, "Generate");
    EXPECT_EQ(history.takes[0].bpm, 61);
}

TEST(TakeHistory, thirtyDistinctPushesKeepTheNewestTwentyFour)
{
    // Numbers 0 to 29 are pushed and 0 to 5 fall out, leaving tempos 66 to 89. The index has to
    // follow the trimming and end at 23, not 29.
    const auto history = historyOf(30);
    ASSERT_EQ(history.takes.size(), 24u);
    EXPECT_EQ(history.currentTake, 23);
    EXPECT_EQ(history.takes.front().bpm, 66); // the oldest six are gone
    EXPECT_EQ(history.takes.back().bpm, 89);
}

TEST(TakeHistory, aPushAfterTwoUndosDropsTheTakesAfterTheCurrentOne)
{
    auto history = historyOf(5);
    ASSERT_TRUE(history.back().has_value());
    // The step returns a take by value, so it stays usable when a later push changes the list.
    const auto restored = history.back();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(history.currentTake, 2);
    EXPECT_EQ(restored->bpm, 62);

    // From index 2 the push removes the takes at 3 and 4 and puts the new one at 3, which gives
    // four takes. The undone ones cannot be redone afterwards.
    history.push(takeOf(40));
    ASSERT_EQ(history.takes.size(), 4u);
    EXPECT_EQ(history.currentTake, 3);
    EXPECT_EQ(history.takes[2].bpm, 62);
    EXPECT_EQ(history.takes[3].bpm, 100);
}

TEST(TakeHistory, theSameSongAndGenreOnlyRelabelTheLastTake)
{
    auto history = historyOf(3);
    // The tree equals that of the last take, so no new entry is made. The label and the lyrics are
    // still taken over from the pushed take.
    auto again = takeOf(2, "trap", "Melody sound");
    again.lyrics = "new words";
    history.push(again);
    ASSERT_EQ(history.takes.size(), 3u);
    EXPECT_EQ(history.currentTake, 2);
    EXPECT_EQ(history.takes.back().label, "Melody sound");
    EXPECT_EQ(history.takes.back().lyrics, "new words");

    history.push(takeOf(2, "Trap"));
    EXPECT_EQ(history.takes.size(), 4u); // the genre differs in case, so it is another take
    EXPECT_EQ(history.currentTake, 3);
}

TEST(TakeHistory, undoAndRedoStopAtTheEndsWithoutMoving)
{
    auto history = historyOf(2);
    // At the newest take there is nothing to redo; the step returns no value and leaves the index
    // alone.
    EXPECT_FALSE(history.forward().has_value());
    EXPECT_EQ(history.currentTake, 1);
    ASSERT_TRUE(history.back().has_value());
    EXPECT_FALSE(history.back().has_value());
    EXPECT_EQ(history.currentTake, 0);
    const auto redone = history.forward();
    ASSERT_TRUE(redone.has_value());
    EXPECT_EQ(redone->bpm, 61);
    // Undo and redo move through the list without removing anything.
    EXPECT_EQ(history.takes.size(), 2u);

    History empty;
    EXPECT_FALSE(empty.back().has_value());
    EXPECT_FALSE(empty.forward().has_value());
}

TEST(TakeHistory, anEmptyLabelNamesTheTakeByTheVariation)
{
    // The variation number matters only when no label is given; otherwise the label is used as it
    // stands.
    EXPECT_EQ(takeLabel({}, 3), "Take 3");
    EXPECT_EQ(takeLabel("Generate (seed)", 3), "Generate (seed)");
}

TEST(TakeHistory, theHistoryLabelGivesTheCurrentTakesPlace)
{
    auto history = historyOf(5);
    history.takes[2].label = "Melody sound";
    history.currentTake = 2;
    // The place is counted from one, so index 2 of five takes reads 3/5.
    EXPECT_EQ(history.label(), "Melody sound  (3/5)");

    // Five takes end at index 4, so 5 is just past the end and must not be used to read a take.
    history.currentTake = 5;
    EXPECT_EQ(history.label(), "");
    EXPECT_EQ(History {}.label(), "");
}

TEST(TakeHistory, restoringATakeGivesItsSongTextsTempoAndStatus)
{
    Arrangement song;
    song.bpm = 97;
    song.family = "drill";
    auto take = makeTakeSnapshot(song, {}, "drill", "cold", "some ref", "verse", "Take 4");
    // The song is rebuilt from the take's tree, while the genre, texts and tempo come from the
    // take's own fields. The status is the label with "History: " in front.
    const auto restore = takeRestore(take, {});
    ASSERT_TRUE(restore.document.has_value());
    EXPECT_EQ(restore.document->song.bpm, 97);
    EXPECT_EQ(restore.document->song.family, "drill");
    EXPECT_EQ(restore.genre, "drill");
    EXPECT_EQ(restore.emotion, "cold");
    EXPECT_EQ(restore.reference, "some ref");
    EXPECT_EQ(restore.lyrics, "verse");
    EXPECT_EQ(restore.bpm, 97);
    EXPECT_EQ(restore.status, "History: Take 4");
}

TEST(TakeHistory, aTakeWhoseTreeIsNoSongStillRestoresItsTexts)
{
    TakeSnapshot take;
    take.arrangement = juce::ValueTree("Something");
    take.genre = "house";
    take.bpm = 124;
    take.label = "Generate";
    const auto restore = takeRestore(take, {});
    // The document is optional: a caller must test it before loading a song, yet can still apply
    // the texts and tempo.
    EXPECT_FALSE(restore.document.has_value());
    EXPECT_EQ(restore.genre, "house");
    EXPECT_EQ(restore.bpm, 124);
    EXPECT_EQ(restore.status, "History: Generate");
}
