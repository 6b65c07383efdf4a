/*
 * Checks the store that learns a user's taste from finished songs. learnUserPrefs clamps a song's
 * values, adds them to running sums, votes and word counts, and writes the store to the given
 * file; loadUserPrefs reads it back, giving an empty store for a file it cannot use.
 * deriveUserTaste divides the sums by the number of samples and picks the most frequent words, and
 * fillFromUserTaste puts those favourites into blank inputs. Tests that write use differently
 * named folders, so none sees another's store.
 */
#include "style/user-prefs.h"

#include "song/arrangement.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
Arrangement songWith(int bpm, bool minor, const char* family)
{
    Arrangement song;
    song.bpm = bpm;
    song.isMinor = minor;
    song.family = family;
    return song;
}

// The file itself need not exist yet: learning creates it, and some tests write it by hand first.
juce::File prefsFileIn(const char* folder)
{
    return sandbox::freshFolder(folder).getChildFile(kUserPrefsFileName);
}
} // namespace

TEST(UserPrefs, oneSongGivesItsTasteAndSummary)
{
    UserPrefs prefs;
    const auto file = prefsFileIn("taste-one");
    learnUserPrefs(prefs, "trap", "dark", "", songWith(150, true, "trap"), 0.8f, 0.6f, 0.5f, 0.1f, 0.3f, file);

    // With a single sample each average is that song's own value, so the inputs come straight
    // back.
    const auto taste = deriveUserTaste(prefs);
    EXPECT_EQ(taste.samples, 1);
    EXPECT_FLOAT_EQ(taste.bpm, 150.0f);
    EXPECT_FLOAT_EQ(taste.energy, 0.8f);
    EXPECT_EQ(taste.genre, "trap");
    EXPECT_EQ(taste.emotion, "dark");
    EXPECT_EQ(taste.summary, "prefs: trap/dark  e0.80  d0.60  n1");
}

TEST(UserPrefs, aNewStoreHasTheNeutralTaste)
{
    // With no samples there is nothing to divide by, so fixed defaults stand in. The empty summary
    // tells this state apart from a learned taste that happens to be equal.
    const auto taste = deriveUserTaste(UserPrefs {});
    EXPECT_EQ(taste.samples, 0);
    EXPECT_FLOAT_EQ(taste.energy, 0.65f);
    EXPECT_FLOAT_EQ(taste.bpm, 140.0f);
    EXPECT_EQ(taste.family, "trap");
    EXPECT_EQ(taste.emotion, "dark");
    EXPECT_TRUE(taste.summary.isEmpty());
}

// Text is lower-cased and cut at the first comma or slash, so "Trap, Dark" counts as "trap" and
// "hip hop/trap" as "hip hop". Words longer than 32 characters are shortened to 32.
TEST(UserPrefs, wordsAreCountedInTheirShortForm)
{
    UserPrefs prefs;
    const auto file = prefsFileIn("taste-words");
    const auto song = songWith(120, true, "");
    learnUserPrefs(prefs, "Trap, Dark", "sad", "ab", song, 0.5f, 0.5f, 0.5f, 0.1f, 0.3f, file);
    learnUserPrefs(prefs, "hip hop/trap", "sad", "abc", song, 0.5f, 0.5f, 0.5f, 0.1f, 0.3f, file);
    learnUserPrefs(prefs, juce::String::repeatedString("x", 40), "", "", song, 0.5f, 0.5f, 0.5f, 0.1f, 0.3f, file);

    EXPECT_EQ(prefs.genres.at("trap"), 1);
    EXPECT_EQ(prefs.genres.at("hip hop"), 1);
    EXPECT_EQ(prefs.genres.at(juce::String::repeatedString("x", 32)), 1);
    EXPECT_EQ(prefs.emotions.at("sad"), 2);
    // "ab" is too short to count as a reference and the empty one is ignored, which leaves "abc"
    // alone.
    EXPECT_EQ(prefs.references.size(), 1u);
    EXPECT_EQ(prefs.references.at("abc"), 1);
    // An empty family falls back to the genre text.
    EXPECT_EQ(prefs.families.at("trap"), 1);
}

TEST(UserPrefs, axesAndTempoAreClampedBeforeTheyAreSummed)
{
    UserPrefs prefs;
    learnUserPrefs(prefs, "pop", "happy", "", songWith(240, false, "pop"), 1.5f, -1.0f, 0.5f, 0.7f, 0.3f,
                   prefsFileIn("taste-clamp"));
    // Clamping happens per song, before the sum, so one extreme song cannot push an average out of
    // range: 240 counts as 200 and a swing of 0.7 as 0.5.
    EXPECT_FLOAT_EQ(prefs.sumBpm, 200.0f);
    EXPECT_FLOAT_EQ(prefs.sumSwing, 0.5f);
    EXPECT_FLOAT_EQ(prefs.sumEnergy, 1.0f);
    EXPECT_FLOAT_EQ(prefs.sumDarkness, 0.0f);
    EXPECT_EQ(prefs.majorVotes, 1);
}

TEST(UserPrefs, theFortyNinthWordDropsTheFirstOfTheRarest)
{
    UserPrefs prefs;
    // Fills the store to its limit: b01 to b47 with count 2, plus a00 as the single rarest word,
    // makes 48.
    for (int i = 1; i < kMaximumPrefsWords; ++i)
        prefs.genres["b" + juce::String(i).paddedLeft('0', 2)] = 2;
    prefs.genres["a00"] = 1;
    ASSERT_EQ(prefs.genres.size(), 48u);

    learnUserPrefs(prefs, "c00", "", "", songWith(120, true, "trap"), 0.5f, 0.5f, 0.5f, 0.1f, 0.3f,
                   prefsFileIn("taste-cap"));

    // The new word enters with count 1 and ties with a00. The alphabetically first of the rarest
    // goes, so a00 is dropped and c00 stays.
    EXPECT_EQ(prefs.genres.size(), 48u);
    EXPECT_EQ(prefs.genres.count("a00"), 0u);
    EXPECT_EQ(prefs.genres.at("c00"), 1);
}

TEST(UserPrefs, favouritesPreferMinorOnATieAndTheFirstWordOnEqualCounts)
{
    UserPrefs prefs;
    prefs.samples = 4;
    prefs.minorVotes = 2;
    prefs.majorVotes = 2;
    // Listed with "pop" first on purpose: "drill" wins the tie by alphabet, not by insertion
    // order.
    prefs.genres = { { "pop", 2 }, { "drill", 2 } };
    prefs.families = { { "pop", 1 }, { "drill", 3 } };
    const auto taste = deriveUserTaste(prefs);
    EXPECT_TRUE(taste.prefersMinor);
    EXPECT_EQ(taste.genre, "drill");
    EXPECT_EQ(taste.family, "drill");
    // No emotions were counted, so the default applies even though the store has samples.
    EXPECT_EQ(taste.emotion, "dark");
}

TEST(UserPrefs, theFileRoundTripsWithItsRootAndCrlfLines)
{
    const auto file = prefsFileIn("taste-file");
    UserPrefs prefs;
    learnUserPrefs(prefs, "trap", "dark", "Midnight Drive", songWith(150, true, "trap"), 0.8f, 0.6f, 0.5f, 0.1f,
                   0.3f, file);
    learnUserPrefs(prefs, "drill", "cold", "", songWith(142, false, "drill"), 0.7f, 0.4f, 0.6f, 0.05f, 0.2f, file);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("<VeltorUserPrefs version=\"1\" samples=\"2\" sumEnergy="));
    // Once the CRLF pairs are removed, any newline left over would be a bare one.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    // Saving must leave no temporary file beside the store.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);

    const auto loaded = loadUserPrefs(file);
    EXPECT_EQ(loaded.genres, prefs.genres);
    EXPECT_EQ(loaded.emotions, prefs.emotions);
    EXPECT_EQ(loaded.families, prefs.families);
    EXPECT_EQ(loaded.references, prefs.references);
    EXPECT_FLOAT_EQ(loaded.sumEnergy, prefs.sumEnergy);
    // The two tempos summed: 150 + 142.
    EXPECT_FLOAT_EQ(loaded.sumBpm, 292.0f);
    EXPECT_EQ(loaded.minorVotes, 1);
    EXPECT_EQ(loaded.majorVotes, 1);
    EXPECT_EQ(loaded.samples, 2);
    EXPECT_EQ(deriveUserTaste(loaded).summary, deriveUserTaste(prefs).summary);
}

TEST(UserPrefs, brokenOrForeignFilesGiveAnEmptyStore)
{
    const auto folder = sandbox::freshFolder("taste-broken");
    const auto file = folder.getChildFile(kUserPrefsFileName);
    UserPrefs prefs;
    learnUserPrefs(prefs, "trap", "dark", "", songWith(150, true, "trap"), 0.8f, 0.6f, 0.5f, 0.1f, 0.3f, file);
    // Cutting up a file that was really saved makes the broken samples realistic: their opening
    // part is valid and already names a sample count, yet nothing of it may be kept.
    const auto whole = file.loadFileAsString();

    for (const juce::String& text : { whole.substring(0, whole.length() / 2), whole.substring(0, whole.length() - 30),
                                      whole.substring(0, 200), juce::String("\x01\x02 not xml"),
                                      juce::String("<OtherPrefs samples=\"3\"/>"), juce::String() })
    {
        ASSERT_TRUE(file.replaceWithText(text));
        const auto loaded = loadUserPrefs(file);
        EXPECT_EQ(loaded.samples, 0) << text;
        EXPECT_TRUE(loaded.genres.empty());
    }
    // A missing file and a folder in place of a file must both behave like an empty store.
    EXPECT_EQ(loadUserPrefs(folder.getChildFile("missing.xml")).samples, 0);
    EXPECT_EQ(loadUserPrefs(folder).samples, 0);
}

TEST(UserPrefs, itemsWithoutAWordOrACountAreSkipped)
{
    const auto file = prefsFileIn("taste-items");
    // Only "trap" is usable here: the others have an empty word, a count of 0 or the wrong element
    // name. A bad item is skipped on its own without spoiling the rest of the file.
    ASSERT_TRUE(file.replaceWithText("<VeltorUserPrefs samples=\"1\"><Genres><Item k=\"trap\" v=\"2\"/>"
                                     "<Item k=\"\" v=\"4\"/><Item k=\"pop\" v=\"0\"/><Other k=\"x\" v=\"1\"/>"
                                     "</Genres></VeltorUserPrefs>"));
    const auto loaded = loadUserPrefs(file);
    EXPECT_EQ(loaded.samples, 1);
    ASSERT_EQ(loaded.genres.size(), 1u);
    EXPECT_EQ(loaded.genres.at("trap"), 2);
}

TEST(UserPrefs, hugeOrBrokenNumbersAreClampedToWhatSongsCanAdd)
{
    const auto file = prefsFileIn("taste-huge");
    ASSERT_TRUE(file.replaceWithText(
        "<VeltorUserPrefs samples=\"4\" sumEnergy=\"1e308\" sumDarkness=\"-1e308\" sumDensity=\"nan\""
        " sumSwing=\"1e308\" sumLeap=\"inf\" sumBpm=\"1e308\" minorVotes=\"99999999999999999999\" majorVotes=\"-7\">"
        "<Genres><Item k=\"trap\" v=\"1e308\"/></Genres></VeltorUserPrefs>"));
    const auto loaded = loadUserPrefs(file);
    // The sample count sets the limits for the sums. Four songs can add at most 4 × 1 energy, 4 ×
    // 0.5 swing and 4 × 200 tempo, so the huge values shrink to 4, 2 and 800. Values that are not
    // finite become 0 instead of the limit.
    EXPECT_EQ(loaded.samples, 4);
    EXPECT_EQ(loaded.sumEnergy, 4.0f);
    EXPECT_EQ(loaded.sumDarkness, 0.0f);
    EXPECT_EQ(loaded.sumDensity, 0.0f);
    EXPECT_EQ(loaded.sumSwing, 2.0f);
    EXPECT_EQ(loaded.sumLeap, 0.0f);
    EXPECT_EQ(loaded.sumBpm, 800.0f);
    // The exact cap is left open; what matters is that an oversized number does not wrap to zero
    // or below.
    EXPECT_GT(loaded.minorVotes, 0);
    EXPECT_EQ(loaded.majorVotes, 0);
    EXPECT_GT(loaded.genres.at("trap"), 0);

    const auto taste = deriveUserTaste(loaded);
    // Dividing the clamped sums by 4 lands exactly on the per-song limits, so even a damaged file
    // yields a usable taste.
    EXPECT_EQ(taste.energy, 1.0f);
    EXPECT_EQ(taste.swing, 0.5f);
    EXPECT_EQ(taste.bpm, 200.0f);

    // Learning on top of the largest stored counts neither overflows nor loses the song.
    auto learned = loaded;
    learnUserPrefs(learned, "trap", "dark", "", songWith(150, true, "trap"), 0.5f, 0.5f, 0.5f, 0.1f, 0.3f, file);
    // A gain of exactly one shows that the cap on loaded counts leaves room below the integer
    // maximum.
    EXPECT_EQ(learned.genres.at("trap"), loaded.genres.at("trap") + 1);
    EXPECT_EQ(learned.minorVotes, loaded.minorVotes + 1);
}

TEST(UserPrefs, filesTheXmlParserCannotSurviveGiveAnEmptyStore)
{
    const auto file = prefsFileIn("taste-hostile");
    // The tags are balanced, so depth is the only trouble: a parser that recurses once per level
    // could exhaust the stack at 50,000 levels.
    const juce::String deep = juce::String::repeatedString("<Genres>", 50000) + juce::String::repeatedString("</Genres>", 50000);
    for (const juce::String& text : { juce::String("<VeltorUserPrefs samples=\"2\"><Genres><?\?>trap</Genres></VeltorUserPrefs>"),
                                      "<VeltorUserPrefs samples=\"2\">" + deep + "</VeltorUserPrefs>" })
    {
        ASSERT_TRUE(file.replaceWithText(text));
        EXPECT_EQ(loadUserPrefs(file).samples, 0);
    }
}

TEST(UserPrefs, fillingUsesTheFavouritesOnlyForEmptyTexts)
{
    UserPrefs prefs;
    // A lone space counts as blank, just like an empty string.
    juce::String genre = " ", emotion;
    fillFromUserTaste(prefs, genre, emotion);
    // An empty store changes nothing, so its neutral defaults never reach the inputs, and even the
    // space is kept.
    EXPECT_EQ(genre, " ");
    EXPECT_TRUE(emotion.isEmpty());

    learnUserPrefs(prefs, "drill", "cold", "", songWith(142, true, "drill"), 0.7f, 0.4f, 0.6f, 0.05f, 0.2f,
                   prefsFileIn("taste-fill"));
    // The same two strings are filled now that one song has been learned.
    fillFromUserTaste(prefs, genre, emotion);
    EXPECT_EQ(genre, "drill");
    EXPECT_EQ(emotion, "cold");

    juce::String typedGenre = "pop", typedEmotion = "happy";
    fillFromUserTaste(prefs, typedGenre, typedEmotion);
    EXPECT_EQ(typedGenre, "pop");
    EXPECT_EQ(typedEmotion, "happy");
}

TEST(UserPrefs, theDefaultPathLiesInTheStudioDocumentsFolder)
{
    const auto file = userPrefsPath();
    EXPECT_EQ(file.getFileName(), "user_prefs.xml");
    // The test creates no folder itself, so the path must come with a folder that is already
    // there.
    EXPECT_TRUE(file.getParentDirectory().isDirectory());
    EXPECT_EQ(file.getParentDirectory().getFileName(), "VELTOR Tromz");
}
