/*
 * Tests the rules that sort drum samples by the text of their paths. drumRoleFromFileName gives
 * the role, genresFromKitPath the genres in order of preference, and kitStyleScore rates how well
 * a path suits a role and a genre. kitIndexKey joins genre and role into the key under which
 * samples are listed. No audio is needed, since the expected results follow from the names alone.
 */
#include "sounds/drum-classification.h"

#include <gtest/gtest.h>

TEST(DrumRole, namesAndFoldersGiveTheRole)
{
    struct Case
    {
        const char* path;
        const char* role;
    };
    // An empty role means that the file is not used as a drum. The file name outranks its folder:
    // "Low Kick" in Toms is a kick, and "Snare Hat Layer" in Hats is a snare. The folder decides
    // when the name says nothing, as for "Bell" in Ride. Where one name holds two words a fixed
    // order applies, so "Snare Clap" is a snare and "Ride Crash" a ride.
    const Case cases[] = {
        {"/s/Cymbals/Crash 01.wav", ""},
        {"/s/Cymbals/Ride Crash.wav", "hat_ride"},
        {"/s/Cymbals/Splash.wav", ""},
        {"/s/Ride/Bell.wav", "hat_ride"},
        {"/s/Hi Hats/Open Hat 1.wav", "hat_open"},
        {"/s/Hats/HH Closed.wav", "hat_closed"},
        {"/s/Hats/Hat 3.wav", "hat_closed"},
        {"/s/Hats/Roll 2.wav", "hat_roll"},
        {"/s/Hats/Pedal.wav", "hat_tick"},
        {"/s/Hats/Metro Tick.wav", "hat_tick"},
        {"/s/Open Hat/One.wav", "hat_open"},
        {"/s/Hats/Snare Hat Layer.wav", "snare"},
        {"/s/Toms/Low Kick.wav", "kick"},
        {"/s/Drums/Low Tom.wav", "perc"},
        {"/s/Drums/bongo hit.wav", "conga"},
        {"/s/Drums/fx riser.wav", ""},
        {"/s/Snares & Claps/Clap 2.wav", "clap"},
        {"/s/Snares & Claps/Snare 2.wav", "snare"},
        {"/s/808s/808 Dirty.wav", "808"},
        {"/s/Drums/Kik Hard.wav", "kick"},
        {"/s/Drums/Rimshot.wav", "rim"},
        {"/s/Claps/Snare Clap.wav", "snare"},
        {"/s/Drums/Timbale.wav", "perc"},
        {"/s/Drums/Cowbell 1.wav", "cowbell"},
        {"/s/Drums/Tambourine.wav", "shaker"},
        {"/s/Drums/Clave.wav", "clave"},
        {"/s/Drums/Conga Slap.wav", "conga"},
        {"/s/Hits/Thing.wav", "perc"},
        {"/s/Drums/Finger Snap.wav", "perc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drumRoleFromFileName(juce::File(c.path)), c.role) << c.path;
}

TEST(KitGenres, genreFolderComesFirstThenKeywordsInTableOrder)
{
    const juce::StringArray hipHop = genresFromKitPath("/home/u/Documents/VELTOR Tromz/Genres/Hip-Hop/Kits/x/Kick.wav");
    // Stops the test when the list is empty, because the next line reads its first entry.
    ASSERT_FALSE(hipHop.isEmpty());
    EXPECT_EQ(hipHop[0], "hiphop");

    // One word can stand for several genres, and the closest comes first.
    EXPECT_EQ(genresFromKitPath("/samples/afro set/kick.wav"), juce::StringArray({"afrobeats", "amapiano"}));
    EXPECT_EQ(genresFromKitPath("/samples/lofi/kick.wav"), juce::StringArray({"lofi", "jazz"}));
    EXPECT_EQ(genresFromKitPath("/samples/Trap Drill Kit/kick.wav"), juce::StringArray({"trap", "drill"}));
    EXPECT_EQ(genresFromKitPath("/samples/Nashville/kick.wav"), juce::StringArray({"country", "folk", "americana"}));
    // A path with no genre word gets this general list, so the sample can still be found for
    // common styles.
    EXPECT_EQ(genresFromKitPath("/samples/misc/kick.wav"),
              juce::StringArray({"trap", "hiphop", "rnb", "pop", "phonk", "drill", "boombap", "jersey"}));
    // The folder and the file name both say trap, but the genre is listed once.
    EXPECT_EQ(genresFromKitPath("/x/Genres/Trap/Kits/trap 808.wav"), juce::StringArray({"trap"}));
    // The folder is recognised in lower case too. Trap comes first although hiphop stands earlier
    // in the path: the order of the table decides, not the order of the words.
    EXPECT_EQ(genresFromKitPath("/x/genres/hiphop-trap/k.wav")[0], "trap");
}

TEST(KitStyleScore, closedTrapHatScoresAsWorkedOut)
{
    EXPECT_EQ(kitStyleScore("/Volumes/Samples/Trap Kit/Closed Hat Tight.wav", "hat_closed", "trap"), 126);
    // The two paths differ in one word. Open instead of Closed costs a closed hat 64 points, from
    // 126 down to 62.
    EXPECT_EQ(kitStyleScore("/Volumes/Samples/Trap Kit/Open Hat Tight.wav", "hat_closed", "trap"), 62);
}

TEST(KitStyleScore, rulesAddAndSubtractAsTabled)
{
    struct Case
    {
        const char* path;
        const char* role;
        const char* genre;
        int score;
    };
    // The sums show the rules one by one, starting from 10. "boombap kit" scores 10 + 28 + 26 + 10
    // = 74, while "boom bap" misses the 28 for the genre word and gets 46. With no genre asked
    // for, a plain path earns the 28 as well. Scores can go below zero: a plain hat asked to be a
    // ride gets 10 - 15 = -5. Backslashes count like slashes, so both spellings of the Genres/Trap
    // path give 106.
    const Case cases[] = {
        {"/s/plain/a.wav", "kick", "trap", 10},
        {"/s/plain/a.wav", "kick", "", 38},
        {"/s/boombap kit/dusty kick.wav", "kick", "boombap", 10 + 28 + 26 + 10},
        {"/s/boom bap/dusty kick.wav", "kick", "boombap", 10 + 26 + 10},
        {"/s/x/hard kick.wav", "kick", "house", 10 + 8},
        {"/s/country/trap 808.wav", "808", "country", 10 + 28 + 24 - 18 + 12},
        {"/s/boombap/808.wav", "808", "boombap", 10 + 28 + 26 + 12 - 4},
        {"/s/x/clap snap.wav", "clap", "house", 10 + 6 + 10},
        {"/s/x/open hat.wav", "hat_open", "pop", 10 + 20},
        {"/s/x/closed open hat.wav", "hat_open", "pop", 10 + 20 - 20 + 12},
        {"/s/x/ride.wav", "hat_ride", "rock", 10 + 30},
        {"/s/x/hat.wav", "hat_ride", "rock", 10 - 15},
        {"/s/x/perc.wav", "perc", "trap", 10},
        {"/home/u/Genres/Trap/Kits/a.wav", "perc", "trap", 58 + 28 + 20},
        {"C:\\u\\Genres\\Trap\\Kits\\a.wav", "perc", "trap", 58 + 28 + 20},
        {"C:\\u\\Genres\\Trap\\Kits\\a.wav", "perc", "drill", 10 + 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kitStyleScore(c.path, c.role, c.genre), c.score) << c.path << " " << c.role << " " << c.genre;
}

TEST(KitIndexKey, joinsGenreAndRole)
{
    // The star is the key for any genre, under which a sample is found whatever its style.
    EXPECT_EQ(kitIndexKey("*", "kick"), "*|kick");
    EXPECT_EQ(kitIndexKey("trap-modern", "snare_2"), "trap-modern|snare_2");
}
