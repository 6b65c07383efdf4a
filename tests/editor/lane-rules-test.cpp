/*
 * Checks the rules behind the track lanes without opening a window: which lanes show, what their
 * chips, arrows and tips say, how a mute spreads over a take's parts, which part a lane stands
 * for, how dragged files are named and when the top bar takes over new values. Most tests walk a
 * table of cases through one function. Throughout, a part index of -1 stands for the whole lane,
 * but the functions treat it differently, so each one's handling is pinned down separately.
 */
#include "editor/lane-share.h"
#include "editor/lane-take-parts.h"
#include "editor/lane-top-bar.h"
#include "editor/lane-visibility.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// Every track gets the id of its position, so that looking a track up by id finds it. One default
// note or part is enough to fill a track, because the lane rule asks just whether there is any.
Arrangement songWith(bool neural, std::initializer_list<int> tracksWithNotes, std::initializer_list<int> tracksWithParts)
{
    Arrangement song;
    for (int track = 0; track < kTrackCount; ++track)
        song.tracks[static_cast<size_t>(track)].id = static_cast<TrackId>(track);
    for (const int track : tracksWithNotes)
        song.tracks[static_cast<size_t>(track)].notes.push_back({});
    for (const int track : tracksWithParts)
        song.trackParts[static_cast<size_t>(track)].push_back({});
    if (neural)
        song.kitId = lanes::kNeuralKitId;
    return song;
}

InstrumentPart takePart(int track, int part, bool mute, bool groupMute)
{
    InstrumentPart made;
    made.track = track;
    made.part = part;
    made.mute = mute;
    made.groupMute = groupMute;
    return made;
}
} // namespace

TEST(LaneRules, onlyFilledTracksShowTheirLaneExceptTheComposedFxSamplesLane)
{
    const struct
    {
        const char* name;
        Arrangement song;
        int track;
        // Track 7 is the exception both ways: empty, it still shows in a composed song but not in
        // a neural one. The last row skips songWith and keeps the ids a new Arrangement has.
        bool shown;
    } cases[] {
        { "empty composed kick", songWith(false, {}, {}), 0, false },
        { "empty composed FX SAMPLES", songWith(false, {}, {}), 7, true },
        { "empty neural FX SAMPLES", songWith(true, {}, {}), 7, false },
        { "kick with notes", songWith(false, { 0 }, {}), 0, true },
        { "melody with parts only", songWith(true, {}, { 6 }), 6, true },
        { "bass in a song without that track", [] { Arrangement song; return song; }(), 5, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lanes::isMainLaneShown(c.song, c.track), c.shown) << c.name;
}

TEST(LaneRules, theMainLaneTellsAboutItsPartsByArrowAndTip)
{
    const struct
    {
        int parts;
        bool shown;
        int indicator;
        const char* tooltip;
    } cases[] {
        { 0, false, 0, "" },
        { 0, true, 0, "Double-click to hide the individual parts." },
        { 3, false, 1, "Double-click to show the 3 parts." },
        { 3, true, 2, "Double-click to hide the individual parts." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(lanes::partsIndicator(c.parts, c.shown), c.indicator) << c.parts << c.shown;
        EXPECT_EQ(lanes::partsTooltip(c.parts, c.shown), c.tooltip) << c.parts << c.shown;
    }
    EXPECT_EQ(lanes::partHeaderText(4, 3), "808s   3 PARTS");
}

TEST(LaneRules, chipTextsOfRecAndNeuralLanes)
{
    EXPECT_EQ(lanes::armChipText(true, true), "STOP");
    EXPECT_EQ(lanes::armChipText(false, true), "ARMED");
    EXPECT_EQ(lanes::armChipText(false, false), "ARM");
    EXPECT_EQ(lanes::shortPartName("Lead synth (estimated)"), "Lead synth (est.)");
    // The wording changes between tracks 2 and 3, from drum component to separated stem. A false
    // second argument overrides both texts.
    EXPECT_EQ(lanes::neuralStemTooltip(2, true),
              "Drag approximate drum-component WAV. Frequency separation may retain other drum sounds.");
    EXPECT_EQ(lanes::neuralStemTooltip(3, true),
              "Drag this separated audio stem as WAV. Source separation can contain bleed.");
    EXPECT_EQ(lanes::neuralStemTooltip(0, false), "Separated WAV unavailable for this take.");
}

TEST(LaneRules, muteOfATakeLaneSetsEveryMatchingPartToTheOppositeOfTheFirst)
{
    // The fourth entry repeats track 0, part 1 with other flags, so one lane can match several
    // parts that disagree.
    std::vector<InstrumentPart> parts { takePart(0, 0, false, false), takePart(0, 1, true, true),
                                        takePart(1, 0, false, false), takePart(0, 1, false, false) };
    lanes::toggleTakeMute(parts, 0, -1);
    EXPECT_TRUE(parts[0].groupMute);
    EXPECT_TRUE(parts[1].groupMute) << "a part whose flag differed ends up equal";
    EXPECT_TRUE(parts[3].groupMute);
    EXPECT_FALSE(parts[2].groupMute) << "another track";
    EXPECT_FALSE(parts[0].mute) << "a whole lane leaves the parts' own mutes";

    // The first match, parts[1], is muted, so both matches become unmuted, although parts[3]
    // already was. The second call then mutes both.
    lanes::toggleTakeMute(parts, 0, 1);
    EXPECT_FALSE(parts[1].mute);
    EXPECT_FALSE(parts[3].mute);
    lanes::toggleTakeMute(parts, 0, 1);
    EXPECT_TRUE(parts[1].mute);
    EXPECT_TRUE(parts[3].mute);

    // Neither track 5 nor part 7 of track 0 exists, so there is no first part to take the opposite
    // of.
    const auto before = parts;
    lanes::toggleTakeMute(parts, 5, -1);
    lanes::toggleTakeMute(parts, 0, 7);
    for (size_t index = 0; index < parts.size(); ++index)
        EXPECT_EQ(parts[index].mute, before[index].mute);
}

TEST(LaneRules, aWholeLaneBouncesItsTrackAndAPartLaneItsFirstMatchingPart)
{
    const std::vector<InstrumentPart> parts { takePart(0, -1, false, false), takePart(6, 1, false, false),
                                              takePart(6, 1, false, false) };
    // The index lookup compares the part number exactly, so -1 finds just an entry stored with -1
    // and track 6 has none. hasTakePart reads -1 as any part of the track, hence true for the same
    // arguments.
    EXPECT_EQ(lanes::firstTakePartIndex(parts, 6, 1), 1);
    EXPECT_EQ(lanes::firstTakePartIndex(parts, 6, -1), -1);
    EXPECT_EQ(lanes::firstTakePartIndex(parts, 6, 0), -1);
    EXPECT_TRUE(lanes::hasTakePart(parts, 0, -1));
    EXPECT_TRUE(lanes::hasTakePart(parts, 6, -1));
    EXPECT_FALSE(lanes::hasTakePart(parts, 6, 0));
    EXPECT_FALSE(lanes::hasTakePart(parts, 3, -1));
}

TEST(LaneRules, draggedStemFilesGetLegalFreshNamesInsideTheirFolder)
{
    const auto folder = sandbox::freshFolder("stem-names");
    const struct
    {
        juce::String name;
        juce::String expected;
    } cases[] {
        { "KICK", "KICK.wav" },
        { "Lead: synth/pad (estimated)", "Lead synthpad (estimated).wav" },
        { "../../outside", "outside.wav" },
        { "..", "MELODY.wav" },
        { "", "MELODY.wav" },
    };
    for (const auto& c : cases)
    {
        // Choosing a name creates no file: two rows in a row get MELODY.wav. A number is added
        // once a file of that name exists, as checked after the loop.
        const auto file = lanes::freshStemFile(folder, c.name, "MELODY");
        EXPECT_EQ(file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ(file.getFileName(), c.expected) << c.name;
    }

    ASSERT_TRUE(folder.getChildFile("KICK.wav").replaceWithText("RIFF"));
    EXPECT_EQ(lanes::freshStemFile(folder, "KICK", "KICK").getFileName(), "KICK (2).wav");
}

TEST(LaneRules, theTopBarTakesOnlyProcessorValuesThatChangedSinceItLastTookThem)
{
    const auto first = lanes::canonicalInputs("trap", "dark, confident", "");
    // A default AppliedInputs differs even from an empty reference, so the first comparison
    // reports all three fields and the top bar fills itself completely.
    const auto firstChanges = lanes::changedInputs({}, first);
    EXPECT_TRUE(firstChanges.genre && firstChanges.emotion && firstChanges.reference);

    const struct
    {
        const char* name;
        lanes::AppliedInputs now;
        bool genre, emotion, reference;
    } cases[] {
        { "same values", lanes::canonicalInputs("trap", "dark, confident", ""), false, false, false },
        { "same genre spelled otherwise", lanes::canonicalInputs(" Trap ", " Dark, Confident", " "), false, false, false },
        { "new genre", lanes::canonicalInputs("drill", "dark, confident", ""), true, false, false },
        { "new reference", lanes::canonicalInputs("trap", "dark, confident", "Some Song"), false, false, true },
        { "new emotion", lanes::canonicalInputs("trap", "happy", ""), false, true, false },
    };
    for (const auto& c : cases)
    {
        const auto changes = lanes::changedInputs(first, c.now);
        EXPECT_EQ(changes.genre, c.genre) << c.name;
        EXPECT_EQ(changes.emotion, c.emotion) << c.name;
        EXPECT_EQ(changes.reference, c.reference) << c.name;
    }
}
