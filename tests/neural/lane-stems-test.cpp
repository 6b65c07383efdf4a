/*
 * Builds small takes on disk and in memory and checks which stem file stemFileForLane returns for
 * a lane. makeTake supplies the folder, the record and a song without parts; touch then puts files
 * on disk, nameStem enters their paths in the record and addPart fills a lane. The lookups pass a
 * lane and a part index, where -1 asks for the lane as a whole. The answer is a full path, or an
 * empty string when no stem fits.
 */
#include "neural/lane-stems.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
struct Take
{
    juce::File folder;
    juce::var record;
    Arrangement song;
};

// The content is no playable audio: the tests compare paths, so the file only has to exist.
juce::File touch(const juce::File& file)
{
    // createDirectory also makes missing parents and succeeds on a folder that is already there,
    // so this works for "stems/vocals.wav" and "bass.wav" alike.
    EXPECT_TRUE(file.getParentDirectory().createDirectory());
    EXPECT_TRUE(file.replaceWithText("RIFF"));
    return file;
}

Take makeTake(const juce::String& name)
{
    Take take;
    take.folder = sandbox::freshFolder(name);
    // DynamicObject is reference counted: the var that wraps each one owns it, so nothing here is
    // deleted by hand.
    auto* stems = new juce::DynamicObject();
    auto* transcription = new juce::DynamicObject();
    transcription->setProperty("stems", juce::var(stems));
    auto* record = new juce::DynamicObject();
    record->setProperty("transcription", juce::var(transcription));
    take.record = juce::var(record);
    return take;
}

void nameStem(Take& take, const juce::String& stem, const juce::String& path)
{
    // The lookups return vars that share the objects in the record, so this changes the take
    // itself. Naming a stem again replaces its earlier path. The record must have the nested shape
    // from makeTake, or there is no object to set the property on.
    take.record["transcription"]["stems"].getDynamicObject()->setProperty(stem, path);
}

void addPart(Take& take, int lane, const juce::String& instId, const juce::String& role = "lead")
{
    PatternPart part;
    part.instId = instId;
    part.role = role;
    take.song.trackParts[(size_t) lane].push_back(part);
}
} // namespace

TEST(LaneStems, aCounterMelodyMapsToTheVocalsStem)
{
    auto take = makeTake("stems-counter");
    const auto vocals = touch(take.folder.getChildFile("stems/vocals.wav"));
    nameStem(take, "vocals", vocals.getFullPathName());
    addPart(take, 6, "transcribed", "counter");
    // With one part on the lane, the whole lane (-1) and its first part (0) give the same stem.
    EXPECT_EQ(stemFileForLane(take.record, take.song, 6, -1, take.folder), vocals.getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 6, 0, take.folder), vocals.getFullPathName());
}

TEST(LaneStems, theKickLaneFindsItsComponentBesideTheDrumsStemEvenWhenTheDrumsAreGone)
{
    auto take = makeTake("stems-kick");
    // The record names only drums.wav, which is not on disk, so the kick must be found from the
    // folder of that path. The capital K differs from the spelling in the next test, and both have
    // to match.
    const auto kick = touch(take.folder.getChildFile("stems/Kick (approximate).wav"));
    nameStem(take, "drums", take.folder.getChildFile("stems/drums.wav").getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 0, -1, take.folder), kick.getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 1, -1, take.folder), "");
}

TEST(LaneStems, theDrumLanesFindTheComponentsTheDrumSplitWrites)
{
    auto take = makeTake("stems-split");
    nameStem(take, "drums", take.folder.getChildFile("stems/drums.wav").getFullPathName());
    // The order is the lane order: 0 kick, 1 snare, 2 hats.
    const char* written[] { "kick (approximate).wav", "snare (approximate).wav", "hats (approximate).wav" };
    for (int lane = 0; lane < 3; ++lane)
    {
        const auto component = touch(take.folder.getChildFile("stems").getChildFile(written[lane]));
        EXPECT_EQ(stemFileForLane(take.record, take.song, lane, -1, take.folder), component.getFullPathName()) << lane;
    }
}

TEST(LaneStems, onlyAbsolutePathsInsideTheTakeFolderAreUsed)
{
    auto take = makeTake("stems-inside");
    const auto outside = touch(sandbox::freshFolder("stems-elsewhere").getChildFile("bass.wav"));
    touch(take.folder.getChildFile("bass.wav"));
    addPart(take, 5, "bass");
    // A relative path, an absolute path elsewhere, and one that begins with the take folder but
    // climbs out through "..". The first has a real file in the take folder and the second a real
    // file outside it, so a missing file does not explain those refusals.
    for (const auto& path : { juce::String("bass.wav"), outside.getFullPathName(),
                              take.folder.getFullPathName() + "/../stems-elsewhere/bass.wav" })
    {
        nameStem(take, "bass", path);
        EXPECT_EQ(stemFileForLane(take.record, take.song, 5, 0, take.folder), "") << path;
    }

    // A link inside the folder that leads out of it is refused too.
    const auto link = take.folder.getChildFile("linked.wav");
    // The call is made on the link's target and takes the link as its argument; true replaces a
    // link left there before.
    ASSERT_TRUE(outside.createSymbolicLink(link, true));
    nameStem(take, "bass", link.getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 5, 0, take.folder), "");
}

TEST(LaneStems, aLaneOfTwoPartsAskedAsAWholeHasNoStem)
{
    auto take = makeTake("stems-two");
    const auto bass = touch(take.folder.getChildFile("bass.wav"));
    const auto other = touch(take.folder.getChildFile("other.wav"));
    nameStem(take, "bass", bass.getFullPathName());
    nameStem(take, "other", other.getFullPathName());
    addPart(take, 5, "bass");
    addPart(take, 5, "other");
    // Two parts lead to two different stems, so -1 has no single answer. Index 1 picks the second
    // part, and index 2 is past the end and gives an empty string.
    EXPECT_EQ(stemFileForLane(take.record, take.song, 5, -1, take.folder), "");
    EXPECT_EQ(stemFileForLane(take.record, take.song, 5, 1, take.folder), other.getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 5, 2, take.folder), "");
}

TEST(LaneStems, lanesWithoutPartsFallBackToTheirDefaultStem)
{
    auto take = makeTake("stems-default");
    const auto bass = touch(take.folder.getChildFile("bass.wav"));
    nameStem(take, "bass", bass.getFullPathName());
    nameStem(take, "other", touch(take.folder.getChildFile("other.wav")).getFullPathName());
    // Lane 4 falls back to the bass. Lanes 3 and 6 stay empty although the record also names an
    // "other" stem, so that stem is no general fallback.
    EXPECT_EQ(stemFileForLane(take.record, take.song, 4, -1, take.folder), bass.getFullPathName());
    EXPECT_EQ(stemFileForLane(take.record, take.song, 3, -1, take.folder), "");
    EXPECT_EQ(stemFileForLane(take.record, take.song, 6, -1, take.folder), "");
}
