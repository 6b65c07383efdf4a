/*
 * Puts profile.json files into genre folders below the learning folder and checks the ChartClimate
 * that readLearnedGenreProfile makes of them: either values taken from the file or the plain
 * defaults. profileText builds a complete profile with one key replaced or dropped, writeProfile
 * stores it, and expectDefaults checks a refusal. The cases share one learning folder on disk, so
 * a case first brings its genre's file into the state it needs. At the end the learning pass
 * itself writes a profile, which holds writer and reader to the same format.
 */
#include "processor/learned-genre-profile.h"

#include "common/paths.h"
#include "neural/learned-files.h"
#include "neural/reference-audio-fixtures.h"
#include "neural/reference-learning.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Built by name, so that "~" stays a folder inside the learning folder here too.
juce::File profileFileFor(const juce::String& folderName)
{
    // getChildFile would take a leading "~" as an absolute path to the home folder, so the genre
    // folder is joined as text and getChildFile only sees the fixed file name.
    return juce::File(paths::learningFolder().getFullPathName() + "/" + folderName).getChildFile("profile.json");
}

void writeProfile(const juce::String& folderName, const juce::String& text)
{
    // createDirectory also succeeds on a folder that exists, so a table can rewrite one genre
    // again and again. A failed ASSERT leaves this helper only; the calling test carries on.
    const auto file = profileFileFor(folderName);
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text));
}

// A profile the learning pass could have written for the genre, with one key's value
// replaced (or the key left out when the value is empty).
juce::String profileText(const juce::String& family, const juce::String& key = {}, const juce::String& value = {})
{
    // The values are raw JSON text. A string therefore brings its own quotes: the family gets them
    // from JSON::toString, and a replacement such as "\"12\"" tests a quoted number.
    juce::StringPairArray fields;
    fields.set("schema", "2");
    fields.set("family", juce::JSON::toString(family));
    fields.set("audioCount", "12");
    fields.set("bpm", "141.5");
    fields.set("tempoConfidence", "0.8");
    fields.set("density", "0.6");
    fields.set("brightness", "0.3");
    if (key.isNotEmpty())
    {
        // An empty value drops the key; an empty JSON string would have to be passed as two quote
        // characters.
        if (value.isEmpty())
            fields.remove(juce::StringRef(key));
        else
            fields.set(key, value);
    }
    juce::StringArray members;
    for (const auto& name : fields.getAllKeys())
        members.add(juce::JSON::toString(name) + ": " + fields[name]);
    // The array is added outside the fields, so each profile also carries a member that is neither
    // a number nor a string.
    return "{" + members.joinIntoString(", ") + ", \"keyEstimate\": [1, 2, 3]}";
}

void expectDefaults(const ChartClimate& climate, const juce::String& what)
{
    // A default-constructed climate is the reference, so these checks follow the struct if its
    // defaults change. The comparison is exact because a refusal must leave the values untouched.
    const ChartClimate defaults;
    EXPECT_FALSE(climate.valid) << what;
    EXPECT_EQ(climate.family, defaults.family) << what;
    EXPECT_EQ(climate.line, defaults.line) << what;
    EXPECT_EQ(climate.energy, defaults.energy) << what;
    EXPECT_EQ(climate.darkness, defaults.darkness) << what;
}
} // namespace

TEST(LearnedGenreProfile, aProfileTheLearningPassWroteBecomesTheGenresClimate)
{
    writeProfile("drill", profileText("drill"));
    const auto climate = learnedprofile::readLearnedGenreProfile("drill");
    const ChartClimate defaults;
    EXPECT_TRUE(climate.valid);
    EXPECT_EQ(climate.family, "drill");
    EXPECT_EQ(climate.line, "12 stored references; measured tempo/rhythm/harmony");
    // Energy is the density, 0.6, and darkness is one minus the brightness, 1 - 0.3 = 0.7.
    EXPECT_FLOAT_EQ(climate.energy, 0.6f);
    EXPECT_FLOAT_EQ(climate.darkness, 0.7f);
    // The profile teaches nothing about these fields, so they stay at their defaults even though
    // the climate is valid.
    EXPECT_EQ(climate.hookRepeat, defaults.hookRepeat);
    EXPECT_EQ(climate.rhythm, defaults.rhythm);
    EXPECT_EQ(climate.contour, defaults.contour);
    EXPECT_EQ(climate.leap, defaults.leap);
    EXPECT_EQ(climate.scaleHint, defaults.scaleHint);
    EXPECT_EQ(climate.isMinor, defaults.isMinor);
    EXPECT_EQ(climate.topSongCount, 0);
    EXPECT_EQ(climate.fingerprint, 0);
}

TEST(LearnedGenreProfile, eachValueIsCheckedAtItsInclusiveBounds)
{
    struct ProfileCase
    {
        const char* key;
        const char* value;
        bool valid;
    };
    // The accepted ranges include both ends: 1 to 1000000 for the count, 0 to 200 for the tempo, 0
    // to 1 for its confidence, 0.2 to 0.8 for the density. 1e300 fits no int and 1e39 no float, so
    // both have to be refused before a conversion. A missing tempo or a brightness that is no
    // number does not spoil the profile.
    const std::vector<ProfileCase> cases {
        { "schema", "1", false },
        { "schema", "3", false },
        { "schema", "", false },
        { "family", "\"Trap\"", false },
        { "family", "\"trap \"", false },
        { "family", "", false },
        { "audioCount", "0", false },
        { "audioCount", "-4", false },
        { "audioCount", "1000001", false },
        { "audioCount", "1e300", false },
        { "audioCount", "", false },
        { "audioCount", "\"12\"", false },
        { "audioCount", "1", true },
        { "audioCount", "1000000", true },
        { "bpm", "200.5", false },
        { "bpm", "-0.5", false },
        { "bpm", "200", true },
        { "bpm", "0", true },
        { "bpm", "1e39", false },
        { "bpm", "\"fast\"", false },
        { "bpm", "", true },
        { "tempoConfidence", "1.01", false },
        { "tempoConfidence", "-0.01", false },
        { "tempoConfidence", "1", true },
        { "tempoConfidence", "0", true },
        { "density", "0.19", false },
        { "density", "0.81", false },
        { "density", "0.2", true },
        { "density", "0.8", true },
        { "brightness", "\"light\"", true },
    };
    for (const auto& c : cases)
    {
        writeProfile("trap", profileText("trap", c.key, c.value));
        const auto climate = learnedprofile::readLearnedGenreProfile("trap");
        const auto what = juce::String(c.key) + " " + (juce::String(c.value).isEmpty() ? "missing" : c.value);
        // One bad value refuses the whole profile; the defaults check catches a field filled in
        // before the bad one was met.
        EXPECT_EQ(climate.valid, c.valid) << what;
        if (!c.valid)
            expectDefaults(climate, what);
    }
}

TEST(LearnedGenreProfile, anUnmeasuredTempoAndMissingTimbreStillTeach)
{
    // Density and brightness are left out, and both energy and darkness then fall back to 0.5. A
    // tempo of 0 with confidence 0 lies within the bounds.
    writeProfile("trap", "{\"schema\": 2, \"family\": \"trap\", \"audioCount\": 3, \"bpm\": 0, \"tempoConfidence\": 0}");
    const auto climate = learnedprofile::readLearnedGenreProfile("trap");
    EXPECT_TRUE(climate.valid);
    EXPECT_FLOAT_EQ(climate.energy, 0.5f);
    EXPECT_FLOAT_EQ(climate.darkness, 0.5f);
    EXPECT_EQ(climate.line, "3 stored references; measured tempo/rhythm/harmony");
}

TEST(LearnedGenreProfile, brightnessBeyondOneGivesANegativeDarkness)
{
    // Unlike density, brightness is neither refused nor clamped above its usual range: 1 - 1.4 =
    // -0.4.
    writeProfile("trap", profileText("trap", "brightness", "1.4"));
    const auto climate = learnedprofile::readLearnedGenreProfile("trap");
    EXPECT_TRUE(climate.valid);
    EXPECT_FLOAT_EQ(climate.darkness, -0.4f);
}

TEST(LearnedGenreProfile, aFileThatIsNoProfileGivesTheDefaults)
{
    // The first text lacks its closing brace. The second is well-formed JSON but has an array at
    // the top, so it holds no named members.
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "not JSON", "{\"schema\": 2, \"family\": \"lofi\"" },
        { "an array", "[2, \"lofi\"]" },
        { "empty", "" },
        { "nested beyond the reader's depth", juce::String::repeatedString("[", 5000) },
    };
    for (const auto& [what, text] : cases)
    {
        writeProfile("lofi", text);
        expectDefaults(learnedprofile::readLearnedGenreProfile("lofi"), what);
    }
    // From here the path itself changes kind: nothing, then a folder, then a FIFO. Each must be
    // removed before the next, since mkfifo fails on an existing path.
    profileFileFor("lofi").deleteFile();
    expectDefaults(learnedprofile::readLearnedGenreProfile("lofi"), "missing file");
    ASSERT_TRUE(profileFileFor("lofi").createDirectory());
    expectDefaults(learnedprofile::readLearnedGenreProfile("lofi"), "a folder");
    ASSERT_TRUE(profileFileFor("lofi").deleteRecursively());
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it without checking the file type would hang the test.
    ASSERT_EQ(mkfifo(profileFileFor("lofi").getFullPathName().toRawUTF8(), 0600), 0);
    expectDefaults(learnedprofile::readLearnedGenreProfile("lofi"), "a FIFO");
}

TEST(LearnedGenreProfile, aGenreIdNamesOneFolderInsideTheLearningFolderOnly)
{
    // Each id is given a profile where a path built from it would lead; none may be read.
    writeProfile("tr.ap", profileText("tr.ap"));
    writeProfile("..", profileText(".."));
    writeProfile("x/y", profileText("x/y"));
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // This is where "~" would lead if it were expanded to the home folder.
    ASSERT_TRUE(home.getChildFile("profile.json").replaceWithText(profileText("~")));
    for (const auto* id : { "", "tr.ap", "..", "x/y", "x\\y", "~" })
        expectDefaults(learnedprofile::readLearnedGenreProfile(id), id);

    // With a folder literally named "~" inside the learning folder the same id is accepted, so the
    // refusal above came from the missing file and not from the id.
    writeProfile("~", profileText("~"));
    EXPECT_TRUE(learnedprofile::readLearnedGenreProfile("~").valid);
}

TEST(LearnedGenreProfile, readingChangesNothingOnDisk)
{
    const auto learning = paths::learningFolder();
    // Removing the whole folder makes any folder creation during the read visible.
    learning.deleteRecursively();
    expectDefaults(learnedprofile::readLearnedGenreProfile("trap"), "no learning folder");
    EXPECT_FALSE(learning.exists());
}

TEST(LearnedGenreProfile, theLearningPassWritesWhatTheReaderAccepts)
{
    const auto folder = learnedfiles::familyLearningFolder("house");
    ASSERT_TRUE(folder.createDirectory());
    constexpr double kRate = 44100.0;
    // 8 * 44100 = 352,800 samples, eight seconds at this rate.
    ASSERT_TRUE(referencefixtures::writeWav(folder.getChildFile("groove.wav"), kRate, 1, static_cast<juce::int64>(8 * kRate),
                                            referencefixtures::clicks(kRate, 0.5)));
    ASSERT_EQ(referencelearning::runReferenceLearning(folder, "house", juce::Time::currentTimeMillis(), {}, {}),
              "1 stored references; 0 unreadable/silent; 0 expired audio files removed");

    const auto climate = learnedprofile::readLearnedGenreProfile("house");
    EXPECT_TRUE(climate.valid);
    EXPECT_EQ(climate.line, "1 stored references; measured tempo/rhythm/harmony");
    // Energy is the measured density, so the pass wrote 0.25 for these clicks, inside the 0.2 to
    // 0.8 the reader accepts.
    EXPECT_FLOAT_EQ(climate.energy, 0.25f);
}
