/*
 * Pins down when loaded font data is shared and when it is read again, mostly by comparing
 * addresses. sharedFontData must notice a rewritten file, while unchangingFontData must return
 * what it has even after the file is gone. Neither may hold on to a failed load, and each
 * attenuation rule has its own data. The last test checks the same sharing through whole
 * OpenInstruments engines.
 */
#include "common/paths.h"
#include "instruments/font-store.h"
#include "instruments/open-instruments.h"
#include "support/sandbox.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

TEST(FontStore, aFileIsBuiltOncePerRuleAndAgainOnlyWhenItChanged)
{
    const auto file = sandbox::freshFolder("font-store").getChildFile("sine.sf2");
    test_fonts::Options shortSine;
    shortSine.lengthFrames = 4410;
    ASSERT_TRUE(test_fonts::writeSineFont(file, shortSine));

    juce::String error;
    // Held until the end of the test, so that a rebuilt font cannot reuse its address and be
    // mistaken for the shared one.
    const auto first = sf2::sharedFontData(file, sf2::AttenuationRule::standard, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(sf2::sharedFontData(file, sf2::AttenuationRule::standard, error), first);
    const auto otherRule = sf2::sharedFontData(file, sf2::AttenuationRule::tenthScale, error);
    ASSERT_NE(otherRule, nullptr);
    EXPECT_NE(otherRule, first);

    test_fonts::Options longSine;
    // Twice the frames, so the rewritten file differs in size as well as in content and the sample
    // count can tell old data from new.
    longSine.lengthFrames = 8820;
    ASSERT_TRUE(test_fonts::writeSineFont(file, longSine));
    const auto rewritten = sf2::sharedFontData(file, sf2::AttenuationRule::standard, error);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(rewritten, first);
    // Players holding the old data keep it whole.
    EXPECT_GT(rewritten->sampleData.size(), first->sampleData.size());
}

TEST(FontStore, aFileThatDoesNotLoadIsNotKeptAndSaysWhyEveryTime)
{
    const auto file = sandbox::freshFolder("font-store-damaged").getChildFile("broken.sf2");
    ASSERT_TRUE(file.replaceWithText("RIFF and then nothing a SoundFont needs"));
    // The second attempt shows that a failure is reported again. The error string is new in each
    // round, so an earlier message cannot satisfy the check.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        juce::String error;
        EXPECT_EQ(sf2::sharedFontData(file, sf2::AttenuationRule::standard, error), nullptr);
        EXPECT_TRUE(error.isNotEmpty()) << attempt;
    }
    // A good file at the same path must load now, which it could not if the failure had been
    // remembered.
    ASSERT_TRUE(test_fonts::writeSineFont(file));
    juce::String error;
    EXPECT_NE(sf2::sharedFontData(file, sf2::AttenuationRule::standard, error), nullptr) << error;
}

TEST(FontStore, anUnchangingFileIsReadOnceAndThenTakenWithoutLookingAtIt)
{
    const auto file = sandbox::freshFolder("font-store-unchanging").getChildFile("sine.sf2");
    juce::String error;
    // The fresh folder has no such file yet. The steps that follow go through a damaged file, a
    // good one and a deleted one at the same path.
    EXPECT_EQ(sf2::unchangingFontData(file, sf2::AttenuationRule::standard, error), nullptr);
    EXPECT_TRUE(error.isNotEmpty());

    ASSERT_TRUE(file.replaceWithText("RIFF and then nothing a SoundFont needs"));
    // Cleared so that the message from the missing file cannot pass for one about the damaged
    // file.
    error.clear();
    EXPECT_EQ(sf2::unchangingFontData(file, sf2::AttenuationRule::standard, error), nullptr);
    EXPECT_TRUE(error.isNotEmpty());

    ASSERT_TRUE(test_fonts::writeSineFont(file));
    error.clear();
    const auto first = sf2::unchangingFontData(file, sf2::AttenuationRule::standard, error);
    ASSERT_NE(first, nullptr) << error;
    // With the file gone, the same pointer can only come from memory. The tenthScale request has
    // nothing loaded to fall back on and must fail.
    ASSERT_TRUE(file.deleteFile());
    EXPECT_EQ(sf2::unchangingFontData(file, sf2::AttenuationRule::standard, error), first);
    // The file's own rule only: another rule is another font.
    EXPECT_EQ(sf2::unchangingFontData(file, sf2::AttenuationRule::tenthScale, error), nullptr);
}

TEST(FontStore, enginesShareTheBuiltInFontsAndReadUserCopiesAfresh)
{
    const juce::String fileName = instrument_slots::kSlots[(size_t) instrument_slots::kPiano].fileName;
    const auto builtInFolder = paths::resourcesFolder().getChildFile("Instruments");
    if (! builtInFolder.getChildFile(fileName).existsAsFile())
        GTEST_SKIP() << "the slot files are not built (build the veltor_resources target)";
    OpenInstruments first, second;
    // The engines run at different sample rates on purpose: the font data must be shared all the
    // same.
    first.prepare(44100.0);
    second.prepare(48000.0);
    for (int slot = 0; slot < OpenInstruments::kSlotCount; ++slot)
    {
        ASSERT_TRUE(first.hasFont(slot) && second.hasFont(slot)) << slot;
        EXPECT_EQ(&first.fontFor(slot)->font(), &second.fontFor(slot)->font()) << slot;
        // What plays on a bus must also refer to the slot's data instead of a copy of its own.
        EXPECT_EQ(&first.busFont(63, slot)->font(), &first.fontFor(slot)->font()) << slot;
    }

    const auto userFolder = sandbox::freshFolder("user-fonts");
    ASSERT_TRUE(test_fonts::writeSineFont(userFolder.getChildFile(fileName)));
    // The user folder comes first and holds only the piano file. The piano is therefore taken from
    // there, separately for each engine, while the guitar falls through to the built-in folder and
    // its shared data.
    OpenInstruments userFirst(juce::Array<juce::File> { userFolder, builtInFolder });
    OpenInstruments userSecond(juce::Array<juce::File> { userFolder, builtInFolder });
    userFirst.prepare(44100.0);
    userSecond.prepare(44100.0);
    EXPECT_NE(&userFirst.fontFor(instrument_slots::kPiano)->font(), &userSecond.fontFor(instrument_slots::kPiano)->font());
    EXPECT_EQ(&userFirst.fontFor(instrument_slots::kGuitar)->font(), &first.fontFor(instrument_slots::kGuitar)->font());
}
