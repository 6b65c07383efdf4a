/*
 * Searches a built-in table of songs and reads tempos from free text. A query is scored against
 * the aliases of each row, the best score picks the song, and a tempo comes either from that song
 * or from a number in the text. Nothing here needs the network.
 */
#include "style/reference-songs.h"

#include <gtest/gtest.h>

namespace
{
// Turns the null result for no match into an empty string, so the tables below can state a miss as
// an empty title.
juce::String titleOf(const char* text)
{
    const ReferenceSong* song = findReferenceSong(text);
    return song == nullptr ? juce::String() : referenceSongTitle(*song);
}
} // namespace

TEST(ReferenceSongs, tableHoldsNinetyOneSongsOfUsableTempo)
{
    ASSERT_EQ(referenceSongs().size(), 91u);
    for (const auto& song : referenceSongs())
    {
        EXPECT_GE(song.bpm, 67.0f) << song.aliases;
        EXPECT_LE(song.bpm, 174.0f) << song.aliases;
        // -1 is allowed for a song without a root note; real notes run from 0 to 11.
        EXPECT_GE(song.rootNote, -1) << song.aliases;
        EXPECT_LE(song.rootNote, 11) << song.aliases;
        EXPECT_GE(song.scaleIndex, 0) << song.aliases;
        EXPECT_LE(song.scaleIndex, 7) << song.aliases;
        EXPECT_TRUE(referenceSongTitle(song).isNotEmpty());
    }
}

TEST(ReferenceSongs, referencesMatchByTitleArtistOrWords)
{
    const struct
    {
        const char* text;
        const char* title;
    } cases[] = {
        { "Blinding Lights", "Blinding Lights" },
        { "the weeknd - blinding lights (official video)", "Blinding Lights" },
        { "lights", "Blinding Lights" },
        { "SICKO MODE by travis", "Sicko Mode" },
        { "money trees kendrick", "Money Trees" },
        { "lamar money kendrick trees", "Money Trees" },
        { "Stay", "Stay" },
        { "stay up", "" },
        { "zz", "" },
        { "dn", "" },
        { "", "" },
        { "song at 95 bpm", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(titleOf(c.text), c.title) << c.text;
}

TEST(ReferenceSongs, anExactAliasScoresAboveAnyPartialMatch)
{
    // A score is a base for the kind of match plus the matched length. An exact alias gives 1000
    // plus 4 for stay, an alias inside the query 600 plus 15, the same words in another order 400
    // plus 26, and a query found inside the alias 300 plus 6. Short aliases such as halo count
    // only when exact, and light fails because it is not a whole word.
    const struct
    {
        const char* alias;
        const char* query;
        int score;
    } cases[] = {
        { "stay", "stay", 1004 },
        { "blinding lights", "blinding lights remix", 615 },
        { "halo", "halo remix", 0 },
        { "kendrick lamar money trees", "trees money lamar kendrick", 426 },
        { "blinding lights", "lights", 306 },
        { "blinding lights", "light", 0 },
        { "a lot", "a lot of it", 0 },
        { "dua lipa levitating", "dua lipa levitating", 1019 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(referenceAliasScore(c.alias, c.query), c.score) << c.alias << " / " << c.query;
}

TEST(ReferenceSongs, equalScoresKeepTheEarlierRow)
{
    // "the weeknd" is inside aliases of several rows with the same score; the first row wins.
    EXPECT_EQ(titleOf("the weeknd"), "Blinding Lights");
}

TEST(ReferenceSongs, localBpmComesFromTheSongOrTheText)
{
    // Numbers count from 60 to 200 inclusive. One outside that range is skipped and the search
    // goes on, so 250 then 130 gives 130. Leading zeros are harmless, a number too long for an
    // integer gives 0, and digits joined to a letter are ignored. Mask Off has no number and takes
    // its tempo from the table.
    const struct
    {
        const char* text;
        int bpm;
    } cases[] = {
        { "130", 130 }, { "250", 0 },  { "song at 95 bpm", 95 },     { "250 then 130", 130 },
        { "60", 60 },   { "200", 200 }, { "59", 0 },                  { "201", 0 },
        { "0095", 95 }, { "99999999999999999999", 0 }, { "Mask Off", 150 }, { "", 0 },
        { "x120", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(localSongBpm(c.text), c.bpm) << c.text;
}
