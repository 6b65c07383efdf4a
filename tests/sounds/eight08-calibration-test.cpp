/*
 * Pins down how an 808 sample path turns into a profile with root note, range, glide flag, source
 * and confidence. A lookup draws on the profiles loaded into a store, first by normalised path and
 * then by bare file name, and ends at an assumed root of 36 when nothing fits. The source string
 * tells which route produced the answer, which matters because a real C2 also has root 36. Each
 * test builds its own store and feeds it small JSON files from the sandbox.
 */
#include "sounds/eight08-calibration.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(Eight08FileNameGuess, readsTheRightmostNoteNameWithAnOctave)
{
    struct Case
    {
        const char* path;
        int rootNote;
        const char* source;
        bool prefersGlide;
    };
    // Roots follow 12 * (octave + 1) + semitone, so F#1 is 24 + 6 = 30 and Bb1 is 24 + 10 = 34.
    // With two note names the right one wins: B0 Long C2 gives 36, not 23. Octaves 5 and 9 are
    // rejected and fall back to the assumed root, so only the source separates those rows from a
    // true C2. The rows also cover flats, a space before the octave, lower case and backslash
    // paths.
    const Case cases[] = {
        {"/kits/808_C1.wav", 24, "filename", false},
        {"/kits/808 F#1 Slide.wav", 30, "filename", true},
        {"/kits/808-A2.wav", 45, "filename", false},
        {"/kits/bass_c#2.wav", 37, "filename", false},
        {"/kits/Dance 808.wav", 36, "assumed_c2", false},
        {"/kits/808_C5.wav", 36, "assumed_c2", false},
        {"/kits/808 B0 Long C2.wav", 36, "filename", false},
        {"/kits/808_Eb1_glide.wav", 27, "filename", true},
        {"/kits/808_bb 1.wav", 34, "filename", false},
        {"/kits/808_C9.wav", 36, "assumed_c2", false},
        {"/kits/808 C0.wav", 12, "filename", false},
        {"C:\\Kits\\808_G1.WAV", 31, "filename", false},
    };
    for (const auto& c : cases)
    {
        const Eight08Profile profile = guessEight08ProfileFromFileName(c.path);
        EXPECT_EQ(profile.rootNote, c.rootNote) << c.path;
        EXPECT_EQ(profile.source, c.source) << c.path;
        EXPECT_EQ(profile.prefersGlide, c.prefersGlide) << c.path;
        EXPECT_EQ(profile.path, c.path);
        // A root read from the name earns 0.55, below the 0.8 of a cache entry that states no
        // confidence, and an assumed root earns nothing.
        EXPECT_FLOAT_EQ(profile.confidence, profile.source == "filename" ? 0.55f : 0.0f) << c.path;
    }
    // The profile name is the file name in lower case without folder or extension, which is the
    // form the name lookup can match on.
    EXPECT_EQ(guessEight08ProfileFromFileName("/kits/808_C1.wav").name, "808_c1");
}

TEST(Eight08Calibration, emptyPathGivesTheAssumedDefault)
{
    Eight08CalibrationStore store;
    const Eight08Profile profile = lookupEight08Profile(store, "");
    EXPECT_EQ(profile.source, "assumed_c2");
    EXPECT_EQ(profile.rootNote, 36);
    EXPECT_FLOAT_EQ(profile.confidence, 0.0f);
    EXPECT_TRUE(profile.path.isEmpty());
}

// Both spellings must reduce to one key, otherwise a calibration saved with one slash style would
// be missed when queried with the other. The extension stays part of the key.
TEST(Eight08Calibration, pathKeysIgnoreCaseAndSlashDirection)
{
    EXPECT_EQ(eight08PathKey("C:\\Kits\\808.wav"), "c:/kits/808.wav");
    EXPECT_EQ(eight08PathKey("c:/kits/808.wav"), "c:/kits/808.wav");
}

TEST(Eight08Calibration, storedProfilesAreFoundByPathAndFileNameAndManualOverridesStay)
{
    Eight08CalibrationStore store;
    const juce::File folder = sandbox::freshFolder("calibration");
    const juce::File file = folder.getChildFile("custom.json");
    // The entries differ in one respect each: a complete one, one that uses "file" instead of
    // "path", a later duplicate of that path, two with only a name, one with nothing to be found
    // by, one that is not an object, and one with wrongly typed values. The unusable ones come
    // before the last entry, so loading has to carry on past them.
    ASSERT_TRUE(file.replaceWithText(R"({"samples": [
        {"path": "/Stored/Kits/Deep Boom.wav", "rootNote": 29, "usableLow": 20, "usableHigh": 44, "prefersGlide": true},
        {"file": "/Other/Hand Set.wav", "rootNote": 33, "manualOverride": true, "source": "ears"},
        {"path": "/Other/Hand Set.wav", "rootNote": 40},
        {"name": "NamedOnly", "rootNote": 41, "confidence": 0.9},
        {"name": "withext.wav", "rootNote": 42},
        {"rootNote": 50},
        7,
        {"path": "/Typed/Wrong.wav", "rootNote": "high", "prefersGlide": "yes"}
    ]})"));
    loadEight08CalibrationFile(store, file, false);

    const Eight08Profile byPath = lookupEight08Profile(store, "/stored/kits/deep boom.WAV");
    // The key is the whole path, so a different extension in the query misses the path but
    // still finds the profile through the file name.
    EXPECT_EQ(byPath.rootNote, 29);
    // The entry gives neither source nor confidence, so both come from loading with the last
    // argument false.
    EXPECT_EQ(byPath.source, "cache");
    EXPECT_FLOAT_EQ(byPath.confidence, 0.8f);
    EXPECT_TRUE(byPath.prefersGlide);
    EXPECT_EQ(byPath.usableLow, 20);

    EXPECT_EQ(lookupEight08Profile(store, "\\STORED\\KITS\\DEEP BOOM.wav").rootNote, 29);
    // Folder and extension both differ here, so only the bare name "deep boom" can make the match.
    EXPECT_EQ(lookupEight08Profile(store, "/anywhere/else/deep boom.aif").rootNote, 29);

    const Eight08Profile manual = lookupEight08Profile(store, "/Other/Hand Set.wav");
    // The later entry for the same path says 40, but a profile marked manualOverride is not
    // replaced by one that lacks the mark.
    EXPECT_EQ(manual.rootNote, 33);
    EXPECT_EQ(manual.source, "ears");
    EXPECT_TRUE(manual.manualOverride);

    const Eight08Profile named = lookupEight08Profile(store, "/x/namedonly.wav");
    EXPECT_EQ(named.rootNote, 41);
    EXPECT_FLOAT_EQ(named.confidence, 0.9f);

    // The stored name keeps its ".wav" while the queried name is compared without extension, so
    // the two do not meet and the assumed profile comes back.
    EXPECT_EQ(lookupEight08Profile(store, "/x/withext.wav").source, "assumed_c2");

    const Eight08Profile typed = lookupEight08Profile(store, "/Typed/Wrong.wav");
    // Text in place of a number gives root 36, and the text "yes" does not count as true.
    EXPECT_EQ(typed.rootNote, 36);
    EXPECT_FALSE(typed.prefersGlide);
}

TEST(Eight08Calibration, shippedDefaultsLoadOnceWithTheirOwnConfidence)
{
    Eight08CalibrationStore store;
    const juce::File file = userEight08CalibrationCacheFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // The cache file has to be in place before the ensure call, which reads it from this fixed
    // location into the store.
    ASSERT_TRUE(file.replaceWithText(R"({"samples": [{"path": "/Cache/Only 808.wav", "rootNote": 31}]})"));
    ensureEight08CalibrationLoaded(store);
    EXPECT_EQ(lookupEight08Profile(store, "/Cache/Only 808.wav").rootNote, 31);
    EXPECT_EQ(lookupEight08Profile(store, "/Cache/Only 808.wav").source, "cache");

    const juce::File defaults = sandbox::freshFolder("defaults").getChildFile("defaults.json");
    ASSERT_TRUE(defaults.replaceWithText(R"({"samples": [{"path": "/Shipped/Sub.wav", "rootNote": 26}]})"));
    // The last argument marks the entries as shipped defaults: source "default" and confidence
    // 0.5, against "cache" and 0.8 for the same kind of entry loaded with false.
    loadEight08CalibrationFile(store, defaults, true);
    const Eight08Profile shipped = lookupEight08Profile(store, "/Shipped/Sub.wav");
    EXPECT_EQ(shipped.source, "default");
    EXPECT_FLOAT_EQ(shipped.confidence, 0.5f);
}

TEST(Eight08Calibration, hugeNumbersInTheCacheAreClampedWhereTheyAreRead)
{
    Eight08CalibrationStore store;
    const juce::File file = sandbox::freshFolder("calibration-huge").getChildFile("cache.json");
    // These values exceed what an int or a float can hold, and converting such a double to int is
    // undefined in C++, so clamping has to happen before the conversion. Notes are limited to
    // 0..127, fine tuning to -1200..1200 cents and confidence to 0..1.
    ASSERT_TRUE(file.replaceWithText(R"({"samples": [
        {"path": "/Huge/Boom One.wav", "rootNote": 1e308, "usableLow": -1e308, "usableHigh": 1e308,
         "fineTuneCents": 1e308, "confidence": -4},
        {"path": "/Huge/Boom Two.wav", "rootNote": -3000000000, "usableLow": 200, "usableHigh": 47.9,
         "fineTuneCents": -1e300, "confidence": 7}
    ]})"));
    loadEight08CalibrationFile(store, file, false);

    const Eight08Profile one = lookupEight08Profile(store, "/Huge/Boom One.wav");
    EXPECT_EQ(one.rootNote, 127);
    EXPECT_EQ(one.usableLow, 0);
    EXPECT_EQ(one.usableHigh, 127);
    EXPECT_EQ(one.fineTuneCents, 1200.0f);
    EXPECT_EQ(one.confidence, 0.0f);

    const Eight08Profile two = lookupEight08Profile(store, "/Huge/Boom Two.wav");
    EXPECT_EQ(two.rootNote, 0);
    EXPECT_EQ(two.usableLow, 127);
    // Fractions are cut off, not rounded: 47.9 becomes 47. Each bound is clamped by itself, so
    // this profile ends up with a low of 127 above its high of 47.
    EXPECT_EQ(two.usableHigh, 47);
    EXPECT_EQ(two.fineTuneCents, -1200.0f);
    EXPECT_EQ(two.confidence, 1.0f);
}

TEST(Eight08Calibration, eachStoreKeepsItsOwnCalibrations)
{
    const juce::File file = sandbox::freshFolder("calibration-own").getChildFile("cache.json");
    ASSERT_TRUE(file.replaceWithText(R"({"samples": [{"path": "/Own/Boom.wav", "rootNote": 30}]})"));
    Eight08CalibrationStore studioA;
    Eight08CalibrationStore studioB;
    loadEight08CalibrationFile(studioA, file, false);
    EXPECT_EQ(lookupEight08Profile(studioA, "/Own/Boom.wav").rootNote, 30);
    // Loading into one store must not reach the other, so calibrations cannot live in global
    // state.
    EXPECT_EQ(lookupEight08Profile(studioB, "/Own/Boom.wav").source, "assumed_c2");
}
