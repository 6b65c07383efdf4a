/*
 * Checks that tunings measured when samples are loaded can be written to a kit's folder, read back
 * and used in place of measuring. The helper writes three tones, has DrumKitLibrary measure them
 * and returns the folder with the results. One test compares stored with measured values; the
 * other makes entries stale or damages the store and expects find to return null, the sign that a
 * sample has to be measured again.
 */
#include "sounds/drum-kit-library.h"
#include "sounds/kit-tunings.h"
#include "support/sandbox.h"
#include "wav-fixtures.h"

#include <gtest/gtest.h>

namespace
{
struct MeasuredKit
{
    juce::File folder;
    std::vector<LoadedSample> samples; // as the loader measured them
};

// A tuned tone, a second tone and a hit too short to measure, measured by the loader.
MeasuredKit measuredKit(const char* name)
{
    MeasuredKit kit { sandbox::freshFolder(name), {} };
    wavfixtures::Tone tone;
    tone.seconds = 0.5;
    // 233 Hz lies almost on MIDI note 58 (233.08 Hz), while 97 Hz is about 18 cents below note 43
    // (98.00 Hz), so the two tones differ in detune as well as in note.
    tone.frequency = 233.0;
    wavfixtures::Tone other = tone;
    other.frequency = 97.0;
    other.bits = 24;
    wavfixtures::Tone tooShort = tone;
    tooShort.seconds = 0.05;
    const std::pair<const char*, wavfixtures::Tone> files[] = { { "perc.wav", tone }, { "conga.wav", other },
                                                                { "rim.wav", tooShort } };
    Eight08CalibrationStore calibration;
    DrumKitLibrary library { calibration };
    // The library's lock is held across all the loads.
    const juce::ScopedLock guard(library.lock);
    for (const auto& [fileName, fileTone] : files)
    {
        EXPECT_TRUE(wavfixtures::write(kit.folder.getChildFile(fileName), fileTone));
        kit.samples.push_back(library.loadKitSample(kit.folder.getChildFile(fileName).getFullPathName()));
    }
    return kit;
}
} // namespace

TEST(KitTunings, storedTuningsGiveExactlyWhatMeasuringGave)
{
    const MeasuredKit kit = measuredKit("tunings-round-trip");
    ASSERT_TRUE(kit.samples[0].tuned && kit.samples[1].tuned);
    // The short hit stays in the list: the store must also remember that a sample has no tuning.
    ASSERT_FALSE(kit.samples[2].tuned);
    ASSERT_TRUE(writeKitTunings(kit.folder, kit.samples));

    const KitTunings tunings = readKitTunings(kit.folder);
    for (const auto& measured : kit.samples)
    {
        const StoredTuning* stored = tunings.find(juce::File(measured.path));
        ASSERT_NE(stored, nullptr) << measured.path;
        LoadedSample fromStore;
        fromStore.path = measured.path;
        applyStoredTuning(fromStore, *stored);
        EXPECT_EQ(fromStore.tuned, measured.tuned) << measured.path;
        EXPECT_EQ(fromStore.rootNote, measured.rootNote) << measured.path;
        // No tolerance is allowed, so writing the cents as text and reading them back must lose
        // nothing.
        EXPECT_EQ(fromStore.fineTuneCents, measured.fineTuneCents) << measured.path;
    }
}

TEST(KitTunings, aChangedUnlistedOrImplausibleSampleIsMeasuredAgain)
{
    const MeasuredKit kit = measuredKit("tunings-stale");
    ASSERT_TRUE(writeKitTunings(kit.folder, kit.samples));
    const juce::File perc = kit.folder.getChildFile("perc.wav");
    const juce::File conga = kit.folder.getChildFile("conga.wav");
    const juce::File store = kit.folder.getChildFile(kKitTuningsFileName);

    ASSERT_TRUE(wavfixtures::padTo(perc, perc.getSize() + 2));
    // Dating the padded file before the store leaves its size as the only sign of change. The next
    // line does the reverse: conga.wav keeps its size but is newer than the store.
    ASSERT_TRUE(perc.setLastModificationTime(store.getLastModificationTime() - juce::RelativeTime::seconds(5)));
    ASSERT_TRUE(conga.setLastModificationTime(store.getLastModificationTime() + juce::RelativeTime::seconds(5)));
    const KitTunings tunings = readKitTunings(kit.folder);
    EXPECT_EQ(tunings.find(perc), nullptr);
    EXPECT_EQ(tunings.find(conga), nullptr);
    EXPECT_NE(tunings.find(kit.folder.getChildFile("rim.wav")), nullptr);
    EXPECT_EQ(tunings.find(kit.folder.getChildFile("snare.wav")), nullptr);

    // The entry is left open after its size, so each case can add its own fields and closing
    // braces.
    const juce::String rim = "\"rim.wav\": {\"bytes\": " + juce::String(kit.folder.getChildFile("rim.wav").getSize());
    struct Case
    {
        const char* name;
        juce::String text;
        bool rimListed;
    };
    // The bad values lie just past their limits: 128 is one above the highest MIDI note, and 51
    // cents is more than half a semitone.
    const Case cases[] = {
        { "valid", "{\"version\": 1, \"samples\": {" + rim + ", \"rootNote\": 60, \"fineTuneCents\": 12.5}}}", true },
        { "note out of range", "{\"version\": 1, \"samples\": {" + rim + ", \"rootNote\": 128, \"fineTuneCents\": 0}}}", false },
        { "detune out of range", "{\"version\": 1, \"samples\": {" + rim + ", \"rootNote\": 60, \"fineTuneCents\": 51}}}", false },
        { "other version", "{\"version\": 2, \"samples\": {" + rim + "}}}", false },
        { "not JSON", "{\"version\": 1, \"samples\": {" + rim, false },
    };
    for (const auto& c : cases)
    {
        // rim.wav is older than each rewritten store and keeps its size, so only the text decides
        // the result.
        ASSERT_TRUE(store.replaceWithText(c.text)) << c.name;
        EXPECT_EQ(readKitTunings(kit.folder).find(kit.folder.getChildFile("rim.wav")) != nullptr, c.rimListed) << c.name;
    }
}
